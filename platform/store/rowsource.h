#pragma once
// The virtual table behind Database::defineRowSource: the rows of a RowBuffer read as a table.

#include <string>

struct sqlite3;

namespace klv {

class RowBuffer;

struct RowSourceTable {
    int columns = 0;
    const RowBuffer* rows = nullptr;  // none: the table is empty
};

// Registers the table `name` on the connection; SQLite owns the returned state and frees it when
// the connection closes. Throws DbError.
RowSourceTable* createRowSource(sqlite3* db, const std::string& name, int columns);

}  // namespace klv
