#pragma once
// Delimited text files (one header line of field names, one line per row): reading records
// whose quoted values may hold the separator, quotes and line breaks, and writing values so
// that they read back unchanged.

#include <string>
#include <string_view>
#include <vector>

namespace klv {

// Splits text into records of values. A value that starts with a double quote runs to the quote
// that is followed by the separator, a line end or the end of the text; inside it "" stands for
// one quote, and a quote followed by anything else is kept as it stands (older files did not
// double their quotes). Other values run to the next separator or line end. Lines end in CR LF,
// LF or CR; an empty line gives a record with no values.
std::vector<std::vector<std::string>> readDelimitedRecords(std::string_view text, char separator);

// A record with the line of the text it begins on (from 1; a line break inside a quoted value
// counts as a line, as an editor shows the file).
struct DelimitedRecord {
    int line = 0;
    std::vector<std::string> values;
};
std::vector<DelimitedRecord> readNumberedRecords(std::string_view text, char separator);

// A value for a delimited line: in double quotes with its quotes doubled when quoted is set or
// when the value holds the separator, a quote or a line break; otherwise as it stands.
std::string delimitedValue(std::string_view value, char separator, bool quoted);

// A text that a spreadsheet would take for a formula ("=", "+", "-", "@" first) with an apostrophe
// in front: files of lists hold data, never something to run.
std::string inertText(std::string text);

}  // namespace klv
