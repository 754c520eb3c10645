#pragma once
// The identifier a new master-data row gets: the largest one in use + 1, 1 in an empty table.

#include <string>

namespace klv {

class Database;

// MAX(column) + 1 of table, 1 when the table has no value. Throws DbError.
int nextId(Database& db, const std::string& table, const std::string& column);

}  // namespace klv
