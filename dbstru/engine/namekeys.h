#pragma once
// The names of a column that a table keeps once in any letter case (uniqueAnyCase) are kept a
// second time in a table beside it, each in its compare form (ruletext.h), indexed by that form:
// a write looks its name up there instead of comparing it with every row. The ruled table's own
// triggers keep it: each row of the table has one key row, r its rowid, k its compare form, v the
// name as the row holds it. The key table takes no other write: a new key row must be the missing
// one of a row of the table, with the name that row holds; a key row goes only when its row did
// or changed its name; none is changed. A key table that is missing or other than these are made
// anew, from the table's rows, by the table's check (tablerules.h), as missing triggers are.

#include "platform/store/database.h"

#include <string>
#include <vector>

namespace klv::dbstru {

struct NameKeys {
    std::string table;   // the ruled table
    std::string column;  // its column of names
    std::string keys;    // the table of their keys
};
NameKeys nameKeysOf(const std::string& table, const std::string& column);

// Statements of the ruled table's triggers that keep the key of its row: after an insert or an
// update of the row NEW (an update that moved its rowid leaves OLD's key behind, which goes), and
// after a delete of OLD. A row that an INSERT OR REPLACE put in place of another keeps or takes
// over the key of the rowid it reuses.
std::string keepKeyAfterInsert(const NameKeys& k);
std::string keepKeyAfterUpdate(const NameKeys& k);
std::string dropKeyAfterDelete(const NameKeys& k);

// SQL that is true when another row of the table holds the name of the row with the rowid `row`
// as names are compared (its key kept already).
std::string nameOfAnotherSql(const NameKeys& k, const std::string& row);
// SQL that is true when a row of the table holds a name of the compare form `key` (SQL), the row
// with the rowid `self` left out ("" for none).
std::string nameKeptSql(const NameKeys& k, const std::string& key, const std::string& self);

// Whether the key table, its index and the triggers that guard it are there as made here.
bool nameKeysCurrent(Database& db, const NameKeys& k);
// Makes the key table anew from the rows of the table.
void makeNameKeys(Database& db, const NameKeys& k);
// The key tables of the table (before it is dropped or renamed: their guards name it).
void dropNameKeysOf(Database& db, const std::string& table);
// Makes anew every key table of the store whose table is there (the compare forms changed),
// and drops the others.
void remakeEveryNameKeys(Database& db);

}  // namespace klv::dbstru
