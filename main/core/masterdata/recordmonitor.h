// The record monitor of the layout editor: sample raw records under two ruler lines, and the
// column and length of a selection in them, counted as the import readers count a record line:
// one column per character, the first column 1.
#pragma once

#include <string>
#include <string_view>

namespace klv {

struct MonitorSelection {
    int column = 0;  // 1-based column of the selection start in its line
    int length = 0;  // characters selected
};

// The selection of `length` characters from `start` (a character position in the whole text,
// lines separated by one "\n") in the line that holds its start.
MonitorSelection monitorSelection(std::u32string_view text, int start, int length);

// The two ruler lines of 240 columns: the tens count ending at every tenth column ("1" at
// column 10 ... "24" at columns 239-240), then "1234567890" 24 times.
std::string monitorRulers();

struct MonitorSample {
    std::string text;   // the rulers and the beginning of the raw file (or the line naming it)
    std::string error;  // why the file could not be read; empty when it was
};
// The rulers and the first 2047 bytes of collectionFolder's "tele.dat" (UTF-8, or Windows-1250
// where it is not), with line ends made "\n". When it cannot be read: the rulers, a line with
// the full name of "tele.dat" and `openErrorText`, and the reason in error; when the import has
// taken it over (there is none), then the full name of the site folder's "tele.bak", the last
// file imported, followed by ":" on a line of its own and that file's first 2047 bytes.
MonitorSample monitorSample(const std::string& collectionFolder, const std::string& siteFolder,
                            const std::string& openErrorText);

}  // namespace klv
