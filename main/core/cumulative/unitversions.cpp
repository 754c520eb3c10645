/*
 * Loads every dated version of a list kind's master rows and gives each the window of days it
 * covers. masterColumns picks the table and column names for the kind, falling back to the
 * extension table for any kind it does not name. loadUnitVersions reads those rows, sorts them by
 * code and VALID, and chains the windows so that each version begins where the previous one with
 * the same code ended.
 */
#include "main/core/cumulative/unitversions.h"

#include "platform/store/database.h"

#include <algorithm>
#include <cstdio>

namespace klv::cumulative {

namespace {

struct MasterColumns {
    const char* table;
    const char* code;
    const char* name;
    const char* link;   // nullptr: none
    const char* fee;    // nullptr: none
    const char* valid;  // nullptr: every row is current
};

MasterColumns masterColumns(ListKind kind)
{
    switch (kind) {
    case ListKind::Pins:
    case ListKind::CostCentrePins:
        return {"pinkod.dbf", "Kod", "Nev", "ID", nullptr, "Valid"};
    case ListKind::Accounts:
        return {"account.dbf", "Kod", "Nev", nullptr, nullptr, nullptr};
    case ListKind::TrunkGroups:
        return {"PABX4.DBF", "Port", "Telszam", "GRP", "Elofiz", "Valid"};
    default:
        return {"mellek.dbf", "Mellek", "Nev", "Csoport", "Elof", "Valid"};
    }
}

// A missing column is selected as the literal NULL, so every kind's query has the same five
// columns, read by the same indices.
std::string column(const char* name) { return name ? quoteIdent(name) : std::string("NULL"); }

}  // namespace

bool VersionWindow::overlaps(const Date& from, const Date& to) const
{
    // The window runs from after, excluded, to upTo, included: with after 100 and upTo 200, the
    // period 200..250 overlaps but 201..250 does not.
    return upTo >= from.dayNumber() && after < to.dayNumber();
}

std::string VersionWindow::text() const
{
    char buffer[32];
    // Both numbers are zero-padded to six digits, so the whole time line gives "000000401769".
    std::snprintf(buffer, sizeof buffer, "%06lld%06lld", static_cast<long long>(after), static_cast<long long>(upTo));
    return buffer;
}

VersionWindow VersionWindow::between(int64_t afterDay, int64_t upToDay)
{
    VersionWindow w;
    w.after = afterDay;
    w.upTo = upToDay;
    w.afterIso = Date::fromDayNumber(afterDay).toIso();
    w.upToIso = Date::fromDayNumber(upToDay).toIso();
    return w;
}

VersionWindow VersionWindow::whole() { return between(0, kCurrentVersionEnd.dayNumber()); }

std::vector<UnitVersion> loadUnitVersions(Database& site, ListKind kind)
{
    const MasterColumns m = masterColumns(kind);
    std::vector<UnitVersion> out;
    if (!site.tableExists(m.table))
        return out;
    Statement st = site.prepare("SELECT " + column(m.code) + ", " + column(m.name) + ", " + column(m.link) + ", "
                                + column(m.fee) + ", " + column(m.valid) + " FROM " + quoteIdent(m.table));
    while (st.next()) {
        UnitVersion v;
        v.code = st.field(0).text();
        v.name = st.field(1).text();
        // A trunk group is a number; its node code is the number's text.
        v.link = st.field(2).isNull()       ? std::string()
            : kind == ListKind::TrunkGroups ? std::to_string(st.field(2).integer())
                                            : st.field(2).text();
        v.fee = st.field(3).real();
        // Without a VALID column (account codes), or with a NULL in it, the version is the current
        // one and ends at kCurrentVersionEnd.
        v.valid = st.field(4).date().value_or(kCurrentVersionEnd);
        out.push_back(std::move(v));
    }
    // The sort is stable, so versions with the same code and VALID keep table order. Such a pair
    // gives a window with after equal to upTo, which holds no date.
    std::stable_sort(out.begin(), out.end(), [](const UnitVersion& a, const UnitVersion& b) {
        return a.code != b.code ? a.code < b.code : a.valid < b.valid;
    });
    for (size_t i = 0; i < out.size(); ++i) {
        const bool first = i == 0 || out[i - 1].code != out[i].code;
        // The first version of a code starts at day 0. With VALID days 400000 and 401769 for one
        // code, the windows are (0, 400000] and (400000, 401769].
        out[i].window = VersionWindow::between(first ? 0 : out[i - 1].valid.dayNumber(), out[i].valid.dayNumber());
    }
    return out;
}

}  // namespace klv::cumulative
