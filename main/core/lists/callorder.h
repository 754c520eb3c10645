#pragma once
// The date and start order of calls read in table order: whether a table holds its calls in that
// order already, and else the row ids in that order, found by a sort of the keys alone.

#include "platform/store/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// keySql selects rowid, DDATE and START in row id order. Returns nullopt when the rows come in
// DDATE, START order already, else their row ids in that order, rows alike in both in table
// order: the order of ORDER BY DDATE, START, rowid. Throws DbError.
std::optional<std::vector<int64_t>> dateStartOrder(Database& db, const std::string& keySql, const Params& params);

}  // namespace klv::lists
