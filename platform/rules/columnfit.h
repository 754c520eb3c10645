#pragma once
// A text is stored cut to its column's width: a longer one is refused before anything is written,
// so that what the list shows is what the table holds.

#include <string>
#include <string_view>

namespace klv {

class Database;

// The characters a CHAR(n) column of table holds (n); 0 when it has no width.
int columnWidth(Database& db, std::string_view table, std::string_view column);

// Refused "@cTooLong" with the column's width and the text when text, without its trailing
// blanks, has more characters than the column holds.
void requireFits(Database& db, std::string_view table, std::string_view column, std::string_view text);

}  // namespace klv
