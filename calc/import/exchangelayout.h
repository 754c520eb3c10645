#pragma once
// The exchange record layout: one kozpont.db row, which tells the readers where each field of a
// raw call record sits and how to read it. Positions are 1-based; 0 switches a field off.

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

struct ExchangeLayout {
    bool found = false;  // false: no row for the type; every switch off, texts empty, numbers 0
    std::string kozpont;
    bool start = false;  // the record's time is the start of the call (else its end)
    std::string dur;     // duration mode "0".."3"
    bool mellnev = false;
    std::string incom;
    int extp = 0, extl = 0, cop = 0, col = 0, callp = 0, calll = 0;
    int yyp = 0, mop = 0, dap = 0, hop = 0, mip = 0, sep = 0, ampmp = 0;
    int dhop = 0, dmip = 0, dsep = 0;
    int impp = 0, impl = 0, pinp = 0, pinl = 0, accp = 0, accl = 0, trfp = 0, trfl = 0;
    int incp = 0, v24p = 0;
    std::string v24c;
    int idp1 = 0, idp2 = 0, idp3 = 0;
    std::string idc1, idc2, idc3;
    int nodp = 0, nodl = 0, nevp = 0, nevl = 0, callip = 0, callil = 0;
    bool hoTip = false, impTip = false;
    int callDel = 0, offip = 0;
    std::string offic;
    bool offch = false;
    int extip = 0, ktghp = 0, ktghl = 0;
    bool csv = false;
    std::string csep;
    int ringm = 0, rings = 0;
    // Positions, lengths and CALLDEL that the table lacks or that hold a negative value: fields
    // the layout cannot locate. The table check leaves -1 in a column it had to add back.
    std::vector<std::string> unlocated;

    // The first character of Dur; '0' when it is empty.
    char durationMode() const { return dur.empty() ? '0' : dur[0]; }
    // The separator of a CSV layout. The table keeps no trailing blank, so a blank separator
    // reads back empty and means a blank.
    char separator() const { return csep.empty() ? ' ' : csep[0]; }
};

// The row of kozpont.db (in the shared database) whose Kozpont equals type exactly.
ExchangeLayout readExchangeLayout(Database& shared, const std::string& type);

// The codes of Incom that mark an incoming call: Incom trimmed and split at every comma, the
// pieces left as they are (a blank after a comma belongs to the next code). An empty piece
// marks nothing and is left out.
class IncomingCodes {
public:
    IncomingCodes() = default;
    explicit IncomingCodes(std::string_view incom);

    const std::vector<std::string>& codes() const { return codes_; }
    // Characters of the longest code: how much a reader takes at INCP.
    size_t width() const { return width_; }
    bool contains(std::string_view code) const;

private:
    std::vector<std::string> codes_;
    size_t width_ = 0;
};

}  // namespace klv::calc
