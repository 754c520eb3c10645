#pragma once
// What a code and a name are (platform/text/textform.h), said in the SQL the tables' rules are
// written in. An outside tool has no function of ours, so the rules read textform.h's character
// sets and the compare form of each character from two tables of the store file that the rules
// keep with them ("text form", "text fold"), and those two refuse every write themselves.
//
// Most texts hold only plain characters: the plain characters of a code are the visible ones of
// ASCII (no space: a code has none at its ends, and rarely one inside), those of a name also the
// space and the small accented letters of the program's languages. None is a control character
// or a special space, and each is its own compare form but the ASCII capitals. Such a text is
// told by one GLOB, and its checks and its compare form are SQLite's own quick ones (a compare,
// trim, lower); any other text is checked and folded through the two tables. Both ways give the
// same answer for a plain text.

#include "platform/store/database.h"

#include <string>

namespace klv::dbstru {

// Whether the two tables are there, whole and as textform.h says; makes them anew.
bool ruleTextCurrent(Database& db);
void makeRuleText(Database& db);

enum class TextKind { Code, Name };

// SQL that is true when the text `v` (SQL of a value) holds a character that is not plain; NULL
// for NULL. SQLite reads an overlong form of a plain letter as the letter: such a text is plain
// here, and plainMisreadSql tells it apart.
std::string oddTextSql(const std::string& v, TextKind kind);
// SQL that is true when the name v, plain as SQLite reads it, holds an overlong form of a plain
// letter (bytes that are no well-formed character).
std::string plainMisreadSql(const std::string& v);
// SQL of whether the text v holds a byte that is no part of a well-formed UTF-8 character, as
// textform.h reads it (of its first 255 characters).
std::string malformedSql(const std::string& v);
// SQL of whether the text v holds a NUL byte (a control character that GLOB and most of SQLite's
// text functions do not see, reading a text only up to it).
std::string holdsNulSql(const std::string& v);
// The checks of a text that is not plain read the sets of characters from one row, once:
// `checks` (SQL of a value) may use the names below, which stand for the row's columns.
std::string withFormSetsSql(const std::string& checks);
// SQL of the characters TRIM takes off a text that is not plain: every blank; in checks, and as a
// value anywhere.
std::string blankSetSql();
std::string blankSetValueSql();
// SQL of GLOB patterns of a text holding a control character or one that shows nothing, and of
// one holding a space other than the plain one.
std::string controlPatternSql();
std::string specialSpacePatternSql();
// SQL of a GLOB pattern of a text holding a compatibility character, and of whether the text v
// holds letters of two of the scripts that look alike.
std::string compatibilityPatternSql();
std::string scriptsMixedSql(const std::string& v);
// The compare form of the name v (comparedName): NULL for a name of nothing but blanks. A name
// of more than 255 characters is compared by its first 255.
std::string comparedNameSql(const std::string& v);

}  // namespace klv::dbstru
