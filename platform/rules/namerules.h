#pragma once
// The rules a name or code of the master data meets wherever it is stored, by a button, an import,
// a grid or a web page, in every program that writes the table: it is not blank, not longer than
// its column ("@cTooLong", columnfit.h), and, where the table keeps it unique, no other row's
// already. Each refusal is a Refused whose key names the message in the words of the window or
// page; nothing has been written when it is thrown.

#include "platform/store/value.h"
#include "platform/tableio/tableimport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace klv {

class Database;

// How two names are told apart: to the letter, or as names are compared (platform/text/textform.h:
// letter case aside, every letter), as a list that finds an entry in any case tells them.
enum class Letters { Exact, AnyCase };

// The form two names are compared in: without the blanks at either end (textform.h: every
// Unicode space and control character), for AnyCase in the compare form of names.
std::string nameKey(std::string_view name, Letters letters);

// Refused blankKey for an empty text or one of blanks only.
void requireNotBlank(std::string_view text, const char* blankKey);
// Refused for a code that is no code (textform.h), whatever is wrong with it besides being
// blank: "@cCodeControl" for a control character, one that shows nothing, a line break or a
// special space in it (or a byte that is no part of a character), "@cCodeBlanks" for a blank at
// either end (spaces at its end aside: the store cuts them), "@cCodeCompat" for a compatibility
// character, "@cCodeScripts" for letters of two scripts that look alike.
// The detail shows the code with what it holds written out.
void requireCodeForm(std::string_view code);
// blankKey for a blank code, else requireCodeForm.
void requireCode(std::string_view code, const char* blankKey);
// "@cNameControl" for a name that holds a control character, one that shows nothing or a line
// break (or a byte that is no part of a character).
void requireNameForm(std::string_view name);
// blankKey for a blank name, else requireNameForm.
void requireName(std::string_view name, const char* blankKey = "@cNameEmpty");

// True when a row of table holds exactly value in column (without its trailing blanks, as the
// store keeps it); exceptRows, an SQL condition over params, leaves the rows it holds out.
// Meant for keys of large tables; table and column are the program's own names.
bool valueTaken(Database& db, std::string_view table, std::string_view column, std::string_view value,
                const std::string& exceptRows = {}, const Params& params = {});

// The names of a table's rows by the key of their row (an id; rows may share one), to find the
// row a name belongs to and to refuse a name that another row holds.
class NameIndex {
public:
    // Reads the rows of sql, whose first field is the row's key and second its name.
    NameIndex(Database& db, const std::string& sql, Letters letters, const Params& params = {});
    // No rows yet: the names of rows as they come (an import's).
    explicit NameIndex(Letters letters) : letters_(letters) {}

    // The key of a row of that name (the lowest), nullopt when none has it.
    std::optional<int64_t> find(std::string_view name) const;
    // Refused takenKey (detail ": " and the name) when a row other than those of `self` holds
    // the name. A row keeps a name that is its own already, to the letter, so that rows stored
    // twice before can still be changed in their other fields (as the table's rule lets them).
    void requireFree(std::string_view name, std::optional<int64_t> self, const char* takenKey) const;
    // Follows a write: the rows of key now hold name.
    void set(int64_t key, std::string_view name);

private:
    Letters letters_;
    std::multimap<std::string, int64_t> keysByName_;
    std::multimap<int64_t, std::string> namesByKey_;
};

// The names (or codes) the rows of one import gave so far.
class ImportedNames {
public:
    explicit ImportedNames(Letters letters) : index_(letters) {}
    // Refused takenKey (detail ": " and the name) when an earlier row gave the name; else keeps it.
    void add(std::string_view name, const char* takenKey);

private:
    NameIndex index_;
    int64_t rows_ = 0;
};

// The rule of a table over the rows a text import gives, asked of each row in the file's order
// before it is stored: throws Refused, as the store's write of one row does, for a row that the
// table must not hold beside the rows before it. Each call of a maker gives a rule of its own,
// for one import.
using ImportRowRule = std::function<void(const ImportRow& row)>;

// The text an imported row gives its field (the field's name in any case); "" when the file
// has no column of it or left it empty.
std::string importedText(const ImportRow& row, std::string_view field);

}  // namespace klv
