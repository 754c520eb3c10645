#pragma once
// The rules of a table made as triggers of the table: one that refuses a new row breaking a rule,
// one that refuses a change that makes a row break it. A change that leaves the rule's columns as
// they were is let through, so that a row an older site holds keeps its other fields editable.
// Triggers belong to the table, not to its indexes: dropping the indexes (DELETEINDEXES) leaves
// the rules standing.
//
// What a code and a name are comes from platform/text/textform.h. The triggers read its character
// sets and its compare form of letters from two tables of the store file that the rules keep
// with them, "text form" and "text fold" (an outside tool has no function of ours, so the rules
// are plain SQL that every SQLite runs); those two refuse every write themselves.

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
// Compared as names are (textform.h): blanks around aside, letter case aside.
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

// The rows named by keepRules, kept where the user can read them again: each one a line of the
// program's log and of the installation's event log (the table's prefix in front). A host that
// keeps neither log is told them in one message.
void tellRowsBreakingRules(std::string_view prefix, const std::vector<std::string>& lines);

}  // namespace klv::dbstru
