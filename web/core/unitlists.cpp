/*
 * Builds the site and unit choices of the query form, narrowed to what the user holds rights for.
 * permittedSite trims the offered sites to the user's rights, and chooseSite builds on it to pick
 * a site whose folder siteFolder resolves, keeping a refusal text when the asked site is passed
 * over. UnitListSource reads the user's nodes once when it is built. Its items() then matches the
 * rights rows of a unit type against that type's master table in the store at session.sysDataPath,
 * so that path must name the chosen site before items() is called.
 */
#include "web/core/unitlists.h"

#include "platform/rules/unitversion.h"
#include "platform/store/database.h"
#include "platform/store/storepool.h"
#include "web/core/rights.h"
#include "web/core/sessions.h"

#include <algorithm>

namespace klv::web {

std::string reportTitle(int reportType)
{
    static const char* const titles[] = {"Kimenő hívások", "Bejövő hívások", "Mellékek beállítása",
                                         "Pinkódok beállítása"};
    // The range check guards the array: 2 gives the third title, while 4 or -1 gives an empty
    // string.
    return reportType >= 0 && reportType <= 3 ? titles[reportType] : "";
}

int permittedSite(Database& data, const Session& session, std::vector<SiteRow>& offered, int wanted)
{
    // Administrators keep the whole list as it came in.
    if (!isAdmin(session.rights)) {
        const std::vector<int> mine = rightSites(data, session.userId);
        std::erase_if(offered,
                      [&](const SiteRow& s) { return std::find(mine.begin(), mine.end(), s.sysId) == mine.end(); });
        // A user who is not an administrator also gets -1 when `offered` was empty to begin with.
        if (offered.empty())
            return -1;
    }
    for (const SiteRow& s : offered)
        if (s.sysId == wanted)
            return wanted;
    // Only an administrator with no sites at all gets `wanted` back unchanged. Otherwise a missing
    // wanted site falls back to the first one: wanted 7 with sites {3,5} gives 3.
    return offered.empty() ? wanted : offered.front().sysId;
}

SiteChoice chooseSite(Database& data, const Session& session, std::vector<SiteRow>& offered,
                      std::initializer_list<int> preferred)
{
    SiteChoice choice;
    // Every early return still carries the shared data folder.
    choice.folder = session.dataPath;
    const int first = preferred.size() > 0 ? *preferred.begin() : 0;
    // Captured before narrowing. Past the check below, an empty list can only be an
    // administrator's empty list.
    const bool noSites = offered.empty();
    if (permittedSite(data, session, offered, first) < 0)
        return choice;
    // Only an administrator reaches this point without sites; the first preferred id is used with
    // the data folder.
    if (noSites) {
        choice.site = first;
        return choice;
    }
    const auto find = [&](int id) -> const SiteRow* {
        const auto it = std::find_if(offered.begin(), offered.end(), [&](const SiteRow& r) { return r.sysId == id; });
        return it == offered.end() ? nullptr : &*it;
    };
    // The preferred sites the user may choose come first, then every offered site, so a site can
    // appear twice. With preferred {5,2} and offered {1,2,5}, the order is 5,2,1,2,5. The loop
    // below stops at the first hit, so the repeats do no harm.
    std::vector<const SiteRow*> order;
    for (const int id : preferred)
        if (const SiteRow* r = find(id))
            order.push_back(r);
    for (const SiteRow& r : offered)
        order.push_back(&r);
    for (const SiteRow* r : order) {
        if (const std::optional<std::string> folder = siteFolder(session.dataPath, *r)) {
            choice.site = r->sysId;
            choice.folder = *folder;
            break;
        }
    }
    // `asked` is set only if the first preferred site survived the narrowing. A site the user has
    // no rights for is therefore never named in the refusal.
    const SiteRow* asked = preferred.size() > 0 ? find(first) : nullptr;
    if (asked && asked->sysId != choice.site)
        choice.refused = refusedSiteText(*asked);
    else if (choice.site < 0)
        choice.refused = refusedSiteText(*order.front());
    return choice;
}

UnitListSource::UnitListSource(Database& data, StorePool& stores, const Session& session, bool singleSite, int site)
    : data_(data), stores_(stores), session_(session), singleSite_(singleSite), site_(site)
{
    Statement st = data_.prepare("SELECT \"Nod\" FROM \"wwwuNods.db\" WHERE \"UserID\" = :u");
    st.bind("u", session_.userId);
    while (st.next())
        nodes_.insert(static_cast<int>(st.field(0).integer(-1)));
}

// :u and :t are always bound. :s is bound only when the statement has that parameter, as the
// multi-site rights query does.
std::set<std::string> UnitListSource::codes(const char* sql, int unitType) const
{
    std::set<std::string> out;
    Statement st = data_.prepare(sql);
    st.bind("u", session_.userId).bind("t", unitType);
    if (st.parameterIndex("s") > 0)
        st.bind("s", site_);
    while (st.next())
        out.insert(st.field(0).text());
    return out;
}

std::vector<OptionItem> UnitListSource::items(int unitType) const
{
    // In single-site mode rights are not filtered by site; otherwise only the rights held in site_
    // count.
    const std::set<std::string> allowed =
        codes(singleSite_
                  ? "SELECT \"RUnits\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t"
                  : "SELECT \"RUnits\" FROM \"wwwRight.db\" WHERE \"UserID\" = :u AND \"RType\" = :t AND \"RSys\" = :s",
              unitType);
    const std::set<std::string> chosen =
        codes("SELECT \"Unit\" FROM \"wwwuSel.db\" WHERE \"UserID\" = :u AND \"UnitType\" = :t", unitType);
    std::vector<OptionItem> items;
    // Without any rights for the type, the site store is never opened.
    if (allowed.empty())
        return items;

    std::optional<StorePool::Lease> own;
    // When the site folder is the shared data folder, the open connection is reused. Otherwise a
    // store is leased from the pool and held in `own` until items() returns.
    Database& site =
        session_.sysDataPath == session_.dataPath ? data_ : *own.emplace(stores_.take(session_.sysDataPath));
    // A unit's latest version: its current one, or the last that ended where it has none now.
    const auto latest = [](const char* table, const char* key) {
        return std::string("SELECT u.") + quoteIdent(key) + ", u.\"Nev\", u.\"Nod\" FROM " + quoteIdent(table)
            + " u WHERE " + versionDaySql("u.\"Valid\"") + " = (SELECT MAX(" + versionDaySql("\"Valid\"") + ") FROM "
            + quoteIdent(table) + " WHERE " + quoteIdent(key) + " = u." + quoteIdent(key) + ") ORDER BY u.\"Nev\", u."
            + quoteIdent(key);
    };
    std::string sql;
    const char* table = nullptr;
    switch (unitType) {
    case kUnitExtension:
        table = "mellek.dbf";
        sql = latest(table, "Mellek");
        break;
    case kUnitPin:
        table = "pinkod.dbf";
        sql = latest(table, "Kod");
        break;
    case kUnitDepartment:
        table = "CSOPORT.DBF";
        // These tables have no node column. The -1 in the third column lets their rows pass the
        // node filter below.
        sql = "SELECT \"Kod\", \"Nev\", -1 FROM \"CSOPORT.DBF\" ORDER BY \"Nev\", \"Kod\"";
        break;
    case kUnitAccount:
        table = "account.dbf";
        sql = "SELECT \"Kod\", \"Nev\", -1 FROM \"account.dbf\" ORDER BY \"Nev\", \"Kod\"";
        break;
    default:
        // Any other type, kUnitTrunkGroup among them, reads the trunk groups of COGRP.DB, with the
        // numeric id cast to text so it matches the rights codes.
        table = "COGRP.DB";
        sql = "SELECT CAST(\"id\" AS TEXT), \"name\", -1 FROM \"COGRP.DB\" ORDER BY \"name\", \"id\"";
        break;
    }
    // A site without the table offers an empty list rather than failing.
    if (!site.tableExists(table))
        return items;
    std::set<std::string> seen;
    Statement st = site.prepare(sql);
    while (st.next()) {
        std::string code = st.field(0).text();
        const int nod = static_cast<int>(st.field(2).integer(-1));
        // Codes outside the rights are dropped. For a code seen twice, only its first row in name
        // order is kept.
        if (!allowed.count(code) || !seen.insert(code).second)
            continue;
        // Only extensions and PIN codes are filtered by node: with nodes_ {1,2}, a row of node 4
        // is skipped and a row with -1 is kept.
        if ((unitType == kUnitExtension || unitType == kUnitPin) && nod != -1 && !nodes_.count(nod))
            continue;
        const bool selected = chosen.count(code) > 0;
        items.push_back({std::move(code), st.field(1).text(), selected});
    }
    return items;
}

}  // namespace klv::web
