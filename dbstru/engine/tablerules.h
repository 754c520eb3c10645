#pragma once
// The rules of a table made as triggers of the table: one that refuses a new row breaking a rule,
// one that refuses a change that makes a row break it. A change that leaves the rule's columns as
// they were is let through, so that a row an older site holds keeps its other fields editable.
// Triggers belong to the table, not to its indexes: dropping the indexes (DELETEINDEXES) leaves
// the rules standing.
//
// What a code and a name are comes from platform/text/textform.h, said in SQL by ruletext.h. A
// name kept once in any letter case is looked up among the table's other names through their
// keys (namekeys.h), which the same triggers keep; each check costs a written row an index
// lookup at most, however many rows the table holds.

#include "dbstru/engine/tabledef.h"

#include <string>
#include <vector>

namespace klv::dbstru {

// A table whose only rules are the widths of its text columns.
TableRule widthsOnly();
TableRule notBlank(std::string column, std::string key);
TableRule notBlankInNewRow(std::string column, std::string key);
// A code: no control character, none that shows nothing, no space but the plain one
// ("@cCodeControl"), no blank at either end ("@cCodeBlanks").
TableRule codeForm(std::string column);
// A name: no control character and none that shows nothing ("@cNameControl").
TableRule nameForm(std::string column);
// The last day of a version: a date as the store writes it (YYYY-MM-DD), or none, which is
// current ("@cValidDate").
TableRule validDate(std::string column);
TableRule notValue(std::string column, std::string value, std::string key);
TableRule noCharacter(std::string column, std::string character, std::string key);
TableRule unique(std::string column, std::string key);
// Compared as names are (textform.h): blanks around aside, letter case aside; among every row of
// the table (the rule takes no same, differ or where).
TableRule uniqueAnyCase(std::string column, std::string key);
// At most one current version (validColumn 3000-01-01, or none) of each value of the column.
TableRule oneCurrentVersion(std::string column, std::string validColumn, std::string key);

// Whether the table lacks its rules as they are now (or the store the tables they read).
bool rulesDue(Database& db, const std::string& table, const TableDef& def);

// Makes the rules of the table that it lacks, in the caller's transaction. Where its triggers are
// new or changed, the rows the table holds that break a rule stay as they are and are named, one
// line each, by what their windows show (the code, the name, the version); the lines are
// returned.
std::vector<std::string> keepRules(Database& db, const std::string& table, const TableDef& def);

// The rows of the table that hold a second current version of their code (an outside tool wrote
// it with the table's rules off): each named as keepRules names a row, every time the table is
// checked, as long as they are there.
std::vector<std::string> doubledCurrentVersions(Database& db, const std::string& table, const TableDef& def);

// Makes again the keys of names of the table that are missing or other than made here (an
// outside tool dropped or unguarded them), before the check writes to the table: the rules'
// triggers read them.
void keepNameKeys(Database& db, const std::string& table, const TableDef& def);

// Drops the rules of the table (its triggers, its keys of names) before the table is dropped or
// renamed: the keys' guards name the table. The next check makes them again.
void dropRulesOf(Database& db, const std::string& table);

// The rows named by keepRules, kept where the user can read them again: each one a line of the
// program's log and of the installation's event log (the table's prefix in front). A host that
// keeps neither log is told them in one message.
void tellRowsBreakingRules(std::string_view prefix, const std::vector<std::string>& lines);

}  // namespace klv::dbstru
