#pragma once
// The index that finds repeated calls in a monthly call table: the day of the month and the start
// second folded into one integer, then the extension. The other fields of the duplicate rule
// (the whole date, duration, called number, trunk port) are compared on the few rows it finds.
// A narrow key keeps the index of a month of a million calls small, so that filing into a full
// month costs little more than filing into an empty one.
//
// Header only: the pricing library creates the index when it removes duplicates, and the check of
// the monthly tables replaces the index of earlier versions; both from this one definition.

#include "platform/store/database.h"

#include <string>
#include <string_view>

namespace klv::layouts {

inline constexpr const char* kDupIndex = "dupkey";
// The index of earlier versions, on all six fields of the rule.
inline constexpr const char* kOldDupIndex = "dup";

// The folded day and second of a call; alias qualifies the columns ("o" gives o."DDATE"). A
// statement finds the index only when it writes the key exactly so.
inline std::string dupMoment(std::string_view alias)
{
    const std::string a = alias.empty() ? std::string() : std::string(alias) + ".";
    return "(CAST(substr(" + a + "\"DDATE\", 9, 2) AS INTEGER) * 86400 + " + a + "\"START\")";
}

inline std::string dupIndexKey() { return "(" + dupMoment("") + ", \"EXT\")"; }

// Creates the index on table when it lacks it; the index of earlier versions goes.
inline void ensureDupIndex(Database& db, const std::string& table)
{
    if (db.indexExists(table, kDupIndex))
        return;
    if (db.indexExists(table, kOldDupIndex))
        db.dropIndex(table, kOldDupIndex);
    db.createExpressionIndex(table, kDupIndex, dupIndexKey());
}

// A table with the index of earlier versions gets the current one; a table without either
// (duplicate removal never ran on it) is left as it is.
inline void upgradeDupIndex(Database& db, const std::string& table)
{
    if (db.indexExists(table, kOldDupIndex))
        ensureDupIndex(db, table);
}

}  // namespace klv::layouts
