#pragma once
// Deleting units a list showed by their current rows (extensions, PIN codes, trunk ports): an
// older site may hold a unit's current version twice, and another program may change or refill
// the table while the list is shown; the row chosen is the one that goes.

#include <cstdint>
#include <string>
#include <vector>

namespace klv {

class Database;

// A unit as a list showed it: its key, the current row shown, and the name (the trunk port's
// number) that row showed. A row whose key is blank names no unit and is known by its place and
// name alone.
struct ShownUnit {
    std::string key;
    int64_t rowId = 0;
    std::string name;
};

// SQL condition that a text column is blank (the store keeps an empty text as NULL).
std::string blankSql(const std::string& quotedColumn);

// Deletes each unit by the row shown for it (its place, key and name; where another writer filled
// the table anew since, the one current row of the key that shows that name, but never a stand-in
// for a row still in its place that another writer changed): every version of
// the unit, or, where its key has another current version beside the row chosen, that row alone;
// a row whose key is blank goes alone too, where its place still holds it. A unit whose row is no
// longer found so (deleted, changed, or no longer told apart) is left as it is and returned.
// Nothing else goes. One transaction.
std::vector<ShownUnit> deleteShownUnits(Database& db, const std::string& table, const std::string& keyField,
                                        const std::string& nameField, const std::vector<ShownUnit>& units);

}  // namespace klv
