#pragma once
// A web user's preferences row of wwwPref.db: the result columns, the rows per page and the
// choices of the last query.

#include "common/datetime.h"
#include "web/core/webtables.h"

#include <array>
#include <optional>

namespace klv {
class Database;
}

namespace klv::web {

struct UserPrefs {
    Date lastStart, lastEnd;
    double minValue = 1;  // VL
    int order = 1;        // ORDR
    std::array<bool, kResultColumns> visible{};
    std::array<int, kResultColumns> index{};
    int maxRows = 25;
    bool xls = false;
};

// The row as a new user gets it: every column shown in its own order, 25 rows a page.
UserPrefs defaultPrefs();
std::optional<UserPrefs> readPrefs(Database& data, int userId);
// Inserts the user's seeded row.
void insertPrefs(Database& data, int userId, const UserPrefs& prefs);

}  // namespace klv::web
