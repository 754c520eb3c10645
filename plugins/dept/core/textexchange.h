#pragma once
// Text export and import of the structure's tables (mellek.dbf, pinkod.dbf, pabx4.dbf,
// csoport.dbf) in the system's delimited text: a header line of field names, one line per row
// (platform/tableio). The import adds the rules of these tables: every row starts active
// (Aktiv) and current (Valid 3000-01-01) unless the file says otherwise, a Valid that is no
// date makes the row current, and csoport.dbf takes no group coded with the root mark and no code
// twice.

#include "platform/tableio/tableimport.h"

#include <functional>
#include <string>
#include <string_view>

namespace klv {
class Database;
}

namespace klv::dept {

// Every row and field of the table, ";"-separated. Throws DbError.
std::string exportTableText(Database& site, const std::string& table);

// Replaces the table's rows by the file's in one transaction (see importDelimitedText). A file of
// groups that gives a code twice, a group without a name or a name twice is refused, the table
// as it was: word(key) tells why in the window's words ("@cCodeExists", "@cNameEmpty",
// "@cNameExists"), followed by the code or name; by default the key itself. The lines of a file
// of extensions or PIN codes go through their store one by one (fileUnitVersion): each is filed,
// there already, or refused with its reason in the window's words (ImportResult::refusedRows).
ImportResult importTableText(Database& site, const std::string& table, std::string_view fileText, char separator,
                             ImportCallbacks callbacks,
                             const std::function<std::string(std::string_view key)>& word = {});

}  // namespace klv::dept
