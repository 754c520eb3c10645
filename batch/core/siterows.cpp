/*
 * Reads the site rows of sys.dbf and the first operator row of user.db from the database at the
 * shared data path, and resolves a site's collection and site folders through the platform
 * helpers. Each reader opens its own Database for the call. DIR and ROUTE are trimmed of blanks as
 * they are read, so the folder lookups get them without padding.
 */
#include "batch/core/siterows.h"

#include "common/pathtext.h"
#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"

namespace klv::batch {

namespace {

}  // namespace

std::vector<SiteRow> readSites(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    Statement st = db.prepare(R"(SELECT * FROM "sys.dbf" ORDER BY rowid)");
    std::vector<SiteRow> sites;
    while (st.next()) {
        SiteRow r;
        r.sysId = static_cast<int>(st["Sys_ID"].integer());
        r.sysName = st["SysName"].text();
        r.dir = std::string(trimBlanks(st["Dir"].text()));
        r.route = std::string(trimBlanks(st["ROUTE"].text()));
        r.tipus = st["TIPUS"].text();
        r.online = st["ONLINE"].text();
        sites.push_back(std::move(r));
    }
    return sites;
}

OperatorRow readOperatorRow(const std::string& sharedDataPath)
{
    OperatorRow op;
    Database db(sharedDataPath);
    // A missing table is not an error: the default OperatorRow comes back, with single site off
    // and VAT 0.
    if (!db.tableExists("user.db"))
        return op;
    Statement st = db.prepare(R"(SELECT * FROM "user.db" ORDER BY rowid LIMIT 1)");
    if (st.next()) {
        op.oneSys = st["OneSys"].boolean();
        op.vatPercent = static_cast<int>(st["Afa"].integer());
    }
    return op;
}

CollectionFolder collectionFolder(const SiteRow& site) { return collectionFolderOf(site.route, site.dir); }

std::optional<std::string> siteFolder(const std::string& sharedDataPath, const std::string& dir, bool oneSys)
{
    if (oneSys)
        return sharedDataPath;
    return siteFolderFor(sharedDataPath, dir);
}

}  // namespace klv::batch
