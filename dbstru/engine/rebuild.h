#pragma once
// Layout changes that SQLite cannot make with ALTER TABLE (a column's type or width, a key, a
// column order) rebuild the table: a new table of the wanted layout takes the rows, the old one
// goes, the new one takes its name and its indexes. These run in the caller's transaction.

#include "dbstru/engine/tabledef.h"

namespace klv::dbstru {

// The table's columns as they are declared now.
std::vector<ColumnDef> currentColumns(Database& db, const std::string& table);

// Re-creates the table with these columns and key; rows are copied by column name (a column the
// old table lacks stays NULL), indexes kept.
void rebuildTable(Database& db, const std::string& table, const std::vector<ColumnDef>& columns,
                  const std::vector<std::string>& key);

// Renames the table to `backup`; a leftover table of that name is dropped first.
void moveAside(Database& db, const std::string& table, const std::string& backup);

// Appends every row of `from` to `to`, in physical order. sourceColumns[i] (a column of `from`,
// or "" for none) fills targetColumns[i]. Values go through bound parameters, so text is cut to
// the target's width.
void copyRows(Database& db, const std::string& from, const std::string& to,
              const std::vector<std::string>& sourceColumns, const std::vector<std::string>& targetColumns);

}  // namespace klv::dbstru
