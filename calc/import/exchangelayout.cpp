/*
 * Loads the record layout of one exchange type from the shared kozpont.db. It also splits the
 * Incom text into the codes that mark incoming calls. Each position and length column passes
 * through smallint. That step clamps the value to the 16-bit range and notes the column's name
 * when the column is missing or its value is negative.
 */
#include "calc/import/exchangelayout.h"

#include "calc/calchelpers.h"
#include "common/utf8text.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

namespace {

// A missing column or a negative value adds the column name to unlocated. A negative value is
// still returned (clamped, so -1 stays -1), and so is whatever the missing field yields. 40000
// reads as 32767.
int smallint(const Statement& st, const char* column, std::vector<std::string>& unlocated)
{
    const Field f = st[column];
    const int64_t v = f.integer();
    if (!f.exists() || v < 0)
        unlocated.emplace_back(column);
    return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767));
}

}  // namespace

ExchangeLayout readExchangeLayout(Database& shared, const std::string& type)
{
    ExchangeLayout l;
    // The table name is quoted because of its dot. With several rows for one type, only the first
    // one found is used.
    Statement st = shared.prepare("SELECT * FROM \"kozpont.db\" WHERE Kozpont = :type LIMIT 1");
    st.bind("type", type);
    // Without a row, every field keeps its default and found stays false.
    if (!st.next())
        return l;
    l.found = true;
    std::vector<std::string>& u = l.unlocated;
    l.kozpont = st["Kozpont"].text();
    l.start = st["Start"].boolean();
    l.dur = st["Dur"].text();
    l.mellnev = st["Mellnev"].boolean();
    l.incom = st["Incom"].text();
    l.extp = smallint(st, "EXTP", u);
    l.extl = smallint(st, "EXTL", u);
    l.cop = smallint(st, "COP", u);
    l.col = smallint(st, "COL", u);
    l.callp = smallint(st, "CALLP", u);
    l.calll = smallint(st, "CALLL", u);
    l.yyp = smallint(st, "YYP", u);
    l.mop = smallint(st, "MOP", u);
    l.dap = smallint(st, "DAP", u);
    l.hop = smallint(st, "HOP", u);
    l.mip = smallint(st, "MIP", u);
    l.sep = smallint(st, "SEP", u);
    l.ampmp = smallint(st, "AMPMP", u);
    l.dhop = smallint(st, "DHOP", u);
    l.dmip = smallint(st, "DMIP", u);
    l.dsep = smallint(st, "DSEP", u);
    l.impp = smallint(st, "IMPP", u);
    l.impl = smallint(st, "IMPL", u);
    l.pinp = smallint(st, "PINP", u);
    l.pinl = smallint(st, "PINL", u);
    l.accp = smallint(st, "ACCP", u);
    l.accl = smallint(st, "ACCL", u);
    l.trfp = smallint(st, "TRFP", u);
    l.trfl = smallint(st, "TRFL", u);
    l.incp = smallint(st, "INCP", u);
    l.v24p = smallint(st, "V24P", u);
    l.v24c = st["V24C"].text();
    l.idp1 = smallint(st, "IDP1", u);
    l.idc1 = st["IDC1"].text();
    l.idp2 = smallint(st, "IDP2", u);
    l.idc2 = st["IDC2"].text();
    l.idp3 = smallint(st, "IDP3", u);
    l.idc3 = st["IDC3"].text();
    l.nodp = smallint(st, "NODP", u);
    l.nodl = smallint(st, "NODL", u);
    l.nevp = smallint(st, "NevP", u);
    l.nevl = smallint(st, "NevL", u);
    l.callip = smallint(st, "CALLIP", u);
    l.callil = smallint(st, "CALLIL", u);
    l.hoTip = st["HoTip"].boolean();
    l.impTip = st["ImpTip"].boolean();
    // CALLDEL is read through smallint as well, so it is listed in unlocated like the positions.
    l.callDel = smallint(st, "CALLDEL", u);
    l.offip = smallint(st, "OFFIP", u);
    l.offic = st["OFFIC"].text();
    l.offch = st["OFFCH"].boolean();
    l.extip = smallint(st, "EXTIP", u);
    l.ktghp = smallint(st, "KTGHP", u);
    l.ktghl = smallint(st, "KTGHL", u);
    l.csv = st["CSV"].boolean();
    l.csep = st["CSEP"].text();
    l.ringm = smallint(st, "RINGM", u);
    l.rings = smallint(st, "RINGS", u);
    return l;
}

// "I, X,,Y" yields "I", " X" and "Y"; the empty piece is dropped. The width is 2, from " X". Only
// the whole text is trimmed, not each piece.
IncomingCodes::IncomingCodes(std::string_view incom)
{
    const std::string all = Trim(incom);
    size_t from = 0;
    for (;;) {
        const size_t comma = all.find(',', from);
        const std::string piece = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!piece.empty()) {
            // The width counts UTF-8 characters, not bytes.
            width_ = std::max(width_, utf8Length(piece));
            codes_.push_back(piece);
        }
        // The piece after the last comma is kept before the loop ends; a trailing comma leaves an
        // empty piece, which is dropped.
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
}

bool IncomingCodes::contains(std::string_view code) const
{
    // The match is exact, blanks included: " X" does not match "X".
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

}  // namespace klv::calc
