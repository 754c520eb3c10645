#pragma once
// The dated versions of a unit in a site's master tables (extensions, PIN codes, trunk ports):
// a row's Valid is the last day of its version. The current version's is 3000-01-01, or none at
// all (NULL), as an outside writer may leave it; the table rules and pricing read it so, and every
// query that picks or orders a unit's versions reads it through these.

#include <string>
#include <string_view>

namespace klv {

// The last day of the current version, as the tables hold it.
inline constexpr const char* kCurrentVersionDay = "3000-01-01";

// SQL: the last day of the version whose Valid is the expression `valid` (a quoted column, with
// its table's alias where the query needs one), to compare or order versions by.
std::string versionDaySql(std::string_view valid);

// SQL: true for the current version.
std::string currentVersionSql(std::string_view valid);

}  // namespace klv
