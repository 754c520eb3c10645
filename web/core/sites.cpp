/*
 * Reads the sites from SYS.DBF and turns each into its folder. When SYS.DBF is missing, readSites
 * gives no sites and GetSystemDataDir gives the data folder. An unknown site id also gives the
 * data folder, while a site whose Dir siteFolderFor refuses throws with refusedSiteText rather
 * than falling back.
 */
#include "web/core/sites.h"

#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"
#include "web/core/formfields.h"

#include <stdexcept>

namespace klv::web {

std::vector<SiteRow> readSites(Database& data, SiteOrder order)
{
    std::vector<SiteRow> sites;
    if (!data.tableExists("SYS.DBF"))
        return sites;
    // ByNode sorts by Nod, then Sys_ID, so sites of the same node stay in id order.
    Statement st = data.prepare(
        order == SiteOrder::ByNode
            ? "SELECT \"Sys_ID\", \"SysName\", \"Dir\", \"Nod\" FROM \"SYS.DBF\" ORDER BY \"Nod\", \"Sys_ID\""
            : "SELECT \"Sys_ID\", \"SysName\", \"Dir\", \"Nod\" FROM \"SYS.DBF\" ORDER BY \"Sys_ID\"");
    while (st.next())
        sites.push_back(
            {static_cast<int>(st.field(0).integer()), st.field(1).text(), st.field(2).text(), st.field(3).text()});
    return sites;
}

// Any Nod that is not a whole number reads as -1.
int nodeNumber(std::string_view nod) { return wholeNumber(nod).value_or(-1); }

std::optional<std::string> siteFolder(const std::string& dataPath, const SiteRow& site)
{
    return siteFolderFor(dataPath, site.dir);
}

std::string refusedSiteText(const SiteRow& site)
{
    // A site without a name is shown by its Sys_ID.
    const std::string name = site.name.empty() ? std::to_string(site.sysId) : site.name;
    return "A(z) „" + name + "” telephely nem választható, hibás a mappaneve: " + site.dir;
}

std::string GetSystemDataDir(const std::string& dataPath, Database& data, int site)
{
    if (!data.tableExists("SYS.DBF"))
        return dataPath;
    Statement st =
        data.prepare("SELECT \"Sys_ID\", \"SysName\", \"Dir\", \"Nod\" FROM \"SYS.DBF\" WHERE \"Sys_ID\" = :id");
    st.bind("id", site);
    // No row for this id: the data folder itself is used.
    if (!st.next())
        return dataPath;
    const SiteRow row{site, st.field(1).text(), st.field(2).text(), st.field(3).text()};
    // A folder name the programs refuse names no folder: the site's pages are refused rather
    // than showing the data folder's tables in its place.
    if (const std::optional<std::string> folder = siteFolder(dataPath, row))
        return *folder;
    throw std::runtime_error(refusedSiteText(row));
}

}  // namespace klv::web
