#include "web/core/querysize.h"

#include "platform/store/database.h"
#include "web/core/queryjob.h"
#include "web/core/querysql.h"

#include <algorithm>
#include <string>

namespace klv::web {

namespace {

Date monthAfter(const Date& month)
{
    return month.month == 12 ? Date{month.year + 1, 1, 1} : Date{month.year, month.month + 1, 1};
}

// The part of a kind's units the query asks for: the units chosen of those the site has (all,
// when it has none to count).
double partOf(Database& site, const std::vector<std::string>& chosen, const char* table, const char* key)
{
    if (chosen.empty() || !site.tableExists(table))
        return 1.0;
    Statement st =
        site.prepare(std::string("SELECT COUNT(DISTINCT ") + quoteIdent(key) + ") FROM " + quoteIdent(table));
    const int64_t all = st.next() ? st.field(0).integer() : 0;
    return all > 0 ? std::min(1.0, static_cast<double>(chosen.size()) / static_cast<double>(all)) : 1.0;
}

}  // namespace

int64_t expectedCalls(Database& dat, Database& site, const QueryJob& job)
{
    // The conditions of the kinds hold together: no more calls than the narrowest asks for.
    const UnitLists& u = job.units;
    const double part =
        std::min({partOf(site, u.extensions, "mellek.dbf", "Mellek"), partOf(site, u.pins, "pinkod.dbf", "Kod"),
                  partOf(site, u.departments, "CSOPORT.DBF", "Kod"), partOf(site, u.accounts, "account.dbf", "Kod"),
                  partOf(site, u.trunkGroups, "COGRP.DB", "id")});
    double calls = 0;
    for (Date first{job.fromDate.year, job.fromDate.month, 1}; first <= job.toDate; first = monthAfter(first)) {
        const std::string table = CallTableName(job.reportType == 1, first);
        if (std::find(job.monthTables.begin(), job.monthTables.end(), table) == job.monthTables.end())
            continue;
        Statement rows = dat.prepare("SELECT MAX(rowid) FROM " + quoteIdent(table));
        const int64_t count = rows.next() ? rows.field(0).integer() : 0;
        // The period covers some of the month's days.
        const int64_t start = first.dayNumber(), end = monthAfter(first).dayNumber();
        const int64_t from = std::max(start, job.fromDate.dayNumber());
        const int64_t to = std::min(end - 1, job.toDate.dayNumber());
        if (to >= from)
            calls += static_cast<double>(count) * static_cast<double>(to - from + 1) / static_cast<double>(end - start);
    }
    return static_cast<int64_t>(calls * part);
}

}  // namespace klv::web
