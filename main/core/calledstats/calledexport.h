#pragma once
// The called-number statistics written out: ";"-separated text, a BIFF5 workbook, and the lines
// of the character-mode printout.

#include "main/core/calledstats/calledstatistics.h"

#include <string>
#include <vector>

namespace klv::calledstats {

// The texts of the user's language that the outputs carry.
struct CalledTexts {
    std::string official = "Hivatalos";
    std::string privat = "Magán";
    std::string unknown = "Ismeretlen";
    std::string headGrouped = "Költséghely;Mellék;Szám;Tartam;Darab;Érték;Típus;Név";
    std::string headPlain = "Szám;Tartam;Darab;Érték;Típus;Név";
    std::string printHead = "Szám            |   Tartam|    Darab|Érték               |Típus     |Név";
    std::string deptPrefix = "Költséghely: ";
    std::string unitPrefix = "Előfizető: ";
};

std::string typeText(const CalledStatRow& row, const CalledTexts& texts);

// The lines of the text export, each without its line end. Every text reaches the file as data:
// quotes are doubled, and a name that a spreadsheet would take for a formula is made inert.
std::vector<std::string> exportTextLines(const std::vector<CalledStatRow>& rows, bool grouped,
                                         const CalledTexts& texts);
// Writes the lines, each ended by CR LF. Throws FileError.
void writeExportText(const std::string& path, const std::vector<CalledStatRow>& rows, bool grouped,
                     const CalledTexts& texts);

// The visible columns of the workbook: their titles in the user's language, in grid order.
struct XlsTitles {
    std::string dept, ext1, called, dur, cnt, value, name, type;
};
// Title row in bold with a bottom border, then one row per statistics row. Throws XlsError.
void writeExportXls(const std::string& path, const std::vector<CalledStatRow>& rows, bool grouped,
                    const XlsTitles& titles, const CalledTexts& texts);

// The printout: a header per unit with grouping, one line per row.
std::vector<std::string> printLines(const std::vector<CalledStatRow>& rows, bool grouped, const CalledTexts& texts);

}  // namespace klv::calledstats
