#include "calc/import/exchangelayout.h"

#include "calc/calchelpers.h"
#include "common/utf8text.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

int smallint(const Statement& st, const char* column)
{
    const int64_t v = st[column].integer();
    return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767));
}

}  // namespace

ExchangeLayout readExchangeLayout(Database& shared, const std::string& type)
{
    ExchangeLayout l;
    Statement st = shared.prepare("SELECT * FROM \"kozpont.db\" WHERE Kozpont = :type LIMIT 1");
    st.bind("type", type);
    if (!st.next())
        return l;
    l.found = true;
    l.kozpont = st["Kozpont"].text();
    l.start = st["Start"].boolean();
    l.dur = st["Dur"].text();
    l.mellnev = st["Mellnev"].boolean();
    l.incom = st["Incom"].text();
    l.extp = smallint(st, "EXTP");
    l.extl = smallint(st, "EXTL");
    l.cop = smallint(st, "COP");
    l.col = smallint(st, "COL");
    l.callp = smallint(st, "CALLP");
    l.calll = smallint(st, "CALLL");
    l.yyp = smallint(st, "YYP");
    l.mop = smallint(st, "MOP");
    l.dap = smallint(st, "DAP");
    l.hop = smallint(st, "HOP");
    l.mip = smallint(st, "MIP");
    l.sep = smallint(st, "SEP");
    l.ampmp = smallint(st, "AMPMP");
    l.dhop = smallint(st, "DHOP");
    l.dmip = smallint(st, "DMIP");
    l.dsep = smallint(st, "DSEP");
    l.impp = smallint(st, "IMPP");
    l.impl = smallint(st, "IMPL");
    l.pinp = smallint(st, "PINP");
    l.pinl = smallint(st, "PINL");
    l.accp = smallint(st, "ACCP");
    l.accl = smallint(st, "ACCL");
    l.trfp = smallint(st, "TRFP");
    l.trfl = smallint(st, "TRFL");
    l.incp = smallint(st, "INCP");
    l.v24p = smallint(st, "V24P");
    l.v24c = st["V24C"].text();
    l.idp1 = smallint(st, "IDP1");
    l.idc1 = st["IDC1"].text();
    l.idp2 = smallint(st, "IDP2");
    l.idc2 = st["IDC2"].text();
    l.idp3 = smallint(st, "IDP3");
    l.idc3 = st["IDC3"].text();
    l.nodp = smallint(st, "NODP");
    l.nodl = smallint(st, "NODL");
    l.nevp = smallint(st, "NevP");
    l.nevl = smallint(st, "NevL");
    l.callip = smallint(st, "CALLIP");
    l.callil = smallint(st, "CALLIL");
    l.hoTip = st["HoTip"].boolean();
    l.impTip = st["ImpTip"].boolean();
    l.callDel = smallint(st, "CALLDEL");
    l.offip = smallint(st, "OFFIP");
    l.offic = st["OFFIC"].text();
    l.offch = st["OFFCH"].boolean();
    l.extip = smallint(st, "EXTIP");
    l.ktghp = smallint(st, "KTGHP");
    l.ktghl = smallint(st, "KTGHL");
    l.csv = st["CSV"].boolean();
    l.csep = st["CSEP"].text();
    l.ringm = smallint(st, "RINGM");
    l.rings = smallint(st, "RINGS");
    return l;
}

IncomingCodes::IncomingCodes(std::string_view incom)
{
    const std::string all = Trim(incom);
    size_t from = 0;
    for (;;) {
        const size_t comma = all.find(',', from);
        const std::string piece = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!piece.empty()) {
            width_ = std::max(width_, utf8Length(piece));
            codes_.push_back(piece);
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

bool IncomingCodes::contains(std::string_view code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

}  // namespace klv::calc
