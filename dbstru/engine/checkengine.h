#pragma once
// The common check of one table, driven by its definition record: a missing table is created
// with its key, indexes, seed rows and rules; an existing one gets its upgrade steps, upkeep,
// missing indexes, missing key and missing rules. Each is one unit of work, and an existing table that needs nothing
// is only read. Errors are thrown (klv::DbError and others); the caller reports them.

#include "dbstru/engine/tabledef.h"

namespace klv::dbstru {

// Creates the table when it is missing, else brings it up to date. Returns the rows of an existing
// table that break the rules it was given now (keepRules), to be told after the transaction.
std::vector<std::string> checkTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args);
// Creates the table (it must be missing) with its key, indexes and seed rows.
void createTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args);
// Drops the table when present and creates it anew, in one unit of work.
void recreateTable(Database& db, const std::string& table, const TableDef& def, const CheckArgs& args);
// Brings an existing table up to date; writes nothing when nothing is due. Returns as checkTable.
std::vector<std::string> updateTable(Database& db, const std::string& table, const TableDef& def,
                                     const CheckArgs& args);

// "{T}" in sql replaced by the quoted table name.
std::string withTable(std::string_view sql, const std::string& table);

}  // namespace klv::dbstru
