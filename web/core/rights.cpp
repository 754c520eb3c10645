/*
 * Checks what a web user may query. mayQuery tests the right bits against the report type.
 * UnitLists maps a unit type to its list. rightSites and CheckUnitRights read wwwRight.db: the
 * first lists the user's sites, and the second requires every requested unit of each non-empty
 * list to appear among the user's RUnits of that type.
 */
#include "web/core/rights.h"

#include "platform/store/database.h"

#include <algorithm>
#include <set>

namespace klv::web {

bool mayQuery(int rights, int reportType)
{
    // Without the details bit no report type may be queried. Any type other than 0 or 1 is
    // refused.
    if ((rights & kRightDetails) == 0)
        return false;
    if (reportType == 0)
        return (rights & kRightOutgoing) != 0;
    if (reportType == 1)
        return (rights & kRightIncoming) != 0;
    return false;
}

const std::vector<std::string>& UnitLists::of(int unitType) const
{
    // Types 4 to 7 have their own lists; every other value, 8 included, gives the trunk groups.
    switch (unitType) {
    case kUnitExtension:
        return extensions;
    case kUnitPin:
        return pins;
    case kUnitDepartment:
        return departments;
    case kUnitAccount:
        return accounts;
    default:
        return trunkGroups;
    }
}

bool UnitLists::allEmpty() const
{
    return extensions.empty() && pins.empty() && departments.empty() && accounts.empty() && trunkGroups.empty();
}

std::vector<int> rightSites(Database& data, int userId)
{
    std::vector<int> sites;
    // NULL sites are left out, and each site is listed once, in ascending order.
    Statement st = data.prepare("SELECT DISTINCT \"RSys\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RSys\" IS "
                                "NOT NULL ORDER BY \"RSys\"");
    st.bind("u", userId);
    while (st.next())
        sites.push_back(static_cast<int>(st.field(0).integer()));
    return sites;
}

bool CheckUnitRights(Database& data, int userId, int site, bool singleSite, const UnitLists& units)
{
    // In a single-site installation the RSys condition is dropped, so rights held in any site
    // count.
    Statement st = data.prepare(
        singleSite
            ? "SELECT \"RUnits\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t"
            : "SELECT \"RUnits\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t AND \"RSys\" = :s");
    bool all = true;
    // Empty lists are skipped without a query, so lists that are all empty pass. mayShowResult
    // refuses that case for non-administrators itself.
    for (int type = kUnitExtension; type <= kUnitTrunkGroup; ++type) {
        const std::vector<std::string>& list = units.of(type);
        if (list.empty())
            continue;
        std::set<std::string> allowed;
        // The one prepared statement is reset and bound again for each unit type.
        st.reset();
        st.bind("u", userId).bind("t", type);
        if (!singleSite)
            st.bind("s", site);
        while (st.next())
            allowed.insert(st.field(0).text());  // NULL (the empty code) reads as ""
        all = all && std::all_of(list.begin(), list.end(), [&](const std::string& u) { return allowed.count(u) > 0; });
    }
    return all;
}

}  // namespace klv::web
