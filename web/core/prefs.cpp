#include "web/core/prefs.h"

#include "common/clock.h"
#include "platform/store/database.h"

namespace klv::web {

UserPrefs defaultPrefs()
{
    UserPrefs p;
    p.lastStart = p.lastEnd = Clock::today();
    for (int k = 0; k < kResultColumns; ++k) {
        p.visible[static_cast<size_t>(k)] = true;
        p.index[static_cast<size_t>(k)] = k;
    }
    return p;
}

std::optional<UserPrefs> readPrefs(Database& data, int userId)
{
    // When a user has several rows, the earliest inserted one is read.
    Statement st = data.prepare("SELECT * FROM \"wwwPref.db\" WHERE \"UserID\" = :u ORDER BY rowid LIMIT 1");
    st.bind("u", userId);
    if (!st.next())
        return std::nullopt;
    UserPrefs p;
    const Date today = Clock::today();
    // An empty date falls back to today, as in defaultPrefs.
    p.lastStart = st["LastStart"].date().value_or(today);
    p.lastEnd = st["LastEnd"].date().value_or(today);
    p.minValue = st["VL"].real(0);
    p.order = static_cast<int>(st["ORDR"].integer(0));
    for (int k = 0; k < kResultColumns; ++k) {
        p.visible[static_cast<size_t>(k)] = st["V" + std::to_string(k)].boolean();
        // A missing position keeps the column's own index k.
        p.index[static_cast<size_t>(k)] = static_cast<int>(st["I" + std::to_string(k)].integer(k));
    }
    p.maxRows = static_cast<int>(st["MaxRows"].integer(25));
    p.xls = st["xls"].boolean();
    return p;
}

void insertPrefs(Database& data, int userId, const UserPrefs& prefs)
{
    Params p{{"UserID", userId},    {"LastStart", prefs.lastStart}, {"LastEnd", prefs.lastEnd}, {"VL", prefs.minValue},
             {"ORDR", prefs.order}, {"MaxRows", prefs.maxRows},     {"xls", prefs.xls}};
    for (int k = 0; k < kResultColumns; ++k) {
        p.emplace_back("V" + std::to_string(k), prefs.visible[static_cast<size_t>(k)]);
        p.emplace_back("I" + std::to_string(k), prefs.index[static_cast<size_t>(k)]);
    }
    std::string cols, vals;
    // Each name goes into the column list and, as a :name placeholder, into the values, in the
    // same order, so each value binds to its column by name.
    for (const auto& [name, value] : p) {
        cols += (cols.empty() ? "" : ", ") + quoteIdent(name);
        vals += (vals.empty() ? ":" : ", :") + name;
    }
    data.execute("INSERT INTO \"wwwPref.db\" (" + cols + ") VALUES (" + vals + ")", p);
}

}  // namespace klv::web
