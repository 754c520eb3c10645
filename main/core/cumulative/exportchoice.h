#pragma once
// The format and folder the cumulative list's export offers first: the last ones chosen, kept
// in Kalvora.ini [EXPORT].

#include <string>

namespace klv {
class IniFile;
}

namespace klv::cumulative {

struct ExportChoice {
    int index = 0;       // ExpIndex: the format's place in the save dialog's list from 1; 0 the first
    std::string folder;  // ExpPath: ends in "/"; empty: none kept
};

ExportChoice readExportChoice(const IniFile& ini);

// Keeps the chosen format (from 1) and the folder of the chosen file.
void writeExportChoice(IniFile& ini, int index, const std::string& chosenFile);

}  // namespace klv::cumulative
