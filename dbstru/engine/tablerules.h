#pragma once
// The rules of a table made as triggers of the table: one that refuses a new row breaking a rule,
// one that refuses a change that makes a row break it. A change that leaves the rule's columns as
// they were is let through, so that a row an older site holds keeps its other fields editable.
// Triggers belong to the table, not to its indexes: dropping the indexes (DELETEINDEXES) leaves
// the rules standing; only the indexes that make the letter-case rules fast go, and the next
// check makes them again.

#include "dbstru/engine/tabledef.h"

#include <string>
#include <vector>

namespace klv::dbstru {

// A table whose only rules are the widths of its text columns.
TableRule widthsOnly();
TableRule notBlank(std::string column, std::string key);
TableRule notBlankInNewRow(std::string column, std::string key);
TableRule noBlanksAround(std::string column);
TableRule notValue(std::string column, std::string value, std::string key);
TableRule noCharacter(std::string column, std::string character, std::string key);
TableRule unique(std::string column, std::string key);
// Letter case and the blanks at either end aside.
TableRule uniqueAnyCase(std::string column, std::string key);
// At most one current version (validColumn 3000-01-01, or none) of each value of the column.
TableRule oneCurrentVersion(std::string column, std::string validColumn, std::string key);

// Whether the table lacks its rules as they are now (or an index that serves them).
bool rulesDue(Database& db, const std::string& table, const TableDef& def);

// Makes the rules of the table that it lacks, in the caller's transaction. Where its triggers are
// new or changed, the rows the table holds that break a rule stay as they are and are named, one
// line each ("12. sor, Mellek " 101": ..."); the lines are returned.
std::vector<std::string> keepRules(Database& db, const std::string& table, const TableDef& def);

// The rows named by keepRules, told once after the check (the table's prefix in front).
void tellRowsBreakingRules(std::string_view prefix, const std::vector<std::string>& lines);

}  // namespace klv::dbstru
