#pragma once
// The fields of the master tables a text import fills, by the words their windows show them
// with: a question about a value names the field the user knows, with the file's own column name.

#include <string>
#include <string_view>

namespace klv {

// "Név (Nev)": the words of the table's field in lang (0 Hungarian, 1 English, 2 Romanian)
// followed by the column's name; the column's name alone where the field has no words.
std::string fieldWords(std::string_view table, std::string_view field, int lang);

// A value of the file as a question about it shows it: one of a long line cut to its start, with
// a mark, so that the box fits a screen.
std::string valueWords(std::string_view value);

}  // namespace klv
