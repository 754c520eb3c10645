// The pricing progress lines of the main window's memo: after 500 lines the memo starts again
// with the column header, so it never grows without bound during a long run.
#pragma once

#include <string>
#include <vector>

namespace klv {

inline constexpr int kMaxProgressLines = 500;
// The column header above the monitor lines of the pricing library (spacing as they line up), in
// Hungarian and English.
inline constexpr const char* kProgressHeader =
    "Mellék   Dátum    Idő       Tartam    Hívott           Terület              Érték";
inline constexpr const char* kProgressHeaderEnglish =
    "Ext.     Date     Time      Duration  Called           Area                 Price";
// The header in the language of the index (Hungarian for 0, English otherwise).
inline const char* progressHeader(int languageIndex)
{
    return languageIndex == 0 ? kProgressHeader : kProgressHeaderEnglish;
}

// What to do with the memo before a line is added: start it again with the header when it
// holds more than 500 lines.
bool progressMemoRestarts(int currentLines);

}  // namespace klv
