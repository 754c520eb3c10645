#pragma once
// The collected calls of many units found in one pass over the collected table, in its own
// order: each unit's row ids in list order. One pass costs less than a search per unit through an
// index that has to be built first, and each unit's calls are then read by their row ids.

#include "platform/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

struct UnitRowQuery {
    std::string table;                // the quoted table
    std::string unitColumn;           // the column that names the unit: EXT, CO, EXTCLASS, ACC or PIN
    bool emptyCodeTakesNull = false;  // the empty code takes the rows without a unit (cost centres)
    std::string condition;            // what else a row must meet, over the table's columns
    Params params;                    // of the condition
    bool dateOrder = false;           // the list is in DDATE, START order, else in table order
};

// The row ids of each code's rows, in the order of codes: a code is matched as a bound parameter
// of a statement that writes would match it (trailing blanks cut, an empty code is NULL), a row
// of a list in date order comes in DDATE, START order and rows alike in both in table order.
// nullopt when the table's order is not the date order of some code's rows; the caller then
// selects each unit's rows by itself. Throws DbError.
std::optional<std::vector<std::vector<int64_t>>> unitRowIds(Database& db, const UnitRowQuery& query,
                                                            const std::vector<std::string>& codes);

}  // namespace klv::lists
