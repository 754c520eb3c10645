#pragma once
// Tables handed to people and outside programs as files are real dBase III files. This writes
// one from a table of the store: a field per column, typed from the column's declared type
// (CHAR(n) C n, DECIMAL(p,s) N p.s, INTEGER N 11, SMALLINT N 6, FLOAT and MONEY N 20.4,
// DATE D, BOOLEAN L, TIME C 8, TIMESTAMP C 19), NULL as an empty field. Texts are written in
// Windows-1250 (dbasewriter.h); a text field is made wide enough for the longest text in
// characters (at most 254, where a longer text is cut). Field names longer than ten characters
// are cut.

#include <functional>
#include <string>
#include <string_view>

namespace klv {

class Database;

// A text as it goes into the file, given its column and its text in the table; for a text that
// the file keeps in another form than the table.
using DbaseTextMap = std::function<std::string(const std::string& column, const std::string& text)>;

// Writes every row of table (in table order) into a new dBase file at path, the texts through
// textMap when one is given. An existing file is replaced only once the new one is complete, so
// a failure leaves it as it was. Throws DbError for the table, FileError for the file.
void exportTableToDbase(Database& db, std::string_view table, const std::string& path,
                        const DbaseTextMap& textMap = {});

}  // namespace klv
