/*
 * Loads what the structure window needs for one site: its folders, the single-site switch from
 * user.db and the defaults from its sys.dbf row. loadDeptSettings opens the shared data folder,
 * reads the switch, then finds the row by Sys_ID and turns it into SiteDefaults through
 * defaultsOf. siteDefaultsByName and siteNames read the same table, by name and in table order.
 * siteDataPath starts as the shared folder and moves to the site's own folder only for a
 * multi-site installation.
 */
#include "plugins/dept/core/deptsettings.h"

#include "common/pathtext.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv::dept {

namespace {

// Copies one sys.dbf row into SiteDefaults. nodeFilter is derived last, from the trimmed Nod text:
// " 3" gives 3 and "A" gives -1.
SiteDefaults defaultsOf(const Statement& row)
{
    SiteDefaults s;
    s.sysName = row["SysName"].text();
    s.nodeText = trimBlanks(row["Nod"].text());
    s.defSzolg = static_cast<int>(row["DefSzolg"].integer());
    s.defCoMint = static_cast<int>(row["DefCoMint"].integer());
    s.defCoMaxt = static_cast<int>(row["DefCoMaxt"].integer());
    s.defCoLevon = static_cast<int>(row["DefCoLevon"].integer());
    s.defCoElof = row["DefCOElof"].real();
    s.impMod = row["ImpMod"].boolean();
    s.extWatch = static_cast<int>(row["ExtWatch"].integer());
    s.nodeFilter = nodeNumber(s.nodeText);
    return s;
}

// Only the first row of user.db counts. A missing table or an empty one gives false.
bool readOneSys(Database& shared)
{
    if (!shared.tableExists("user.db"))
        return false;
    Statement st = shared.prepare(R"(SELECT "OneSys" FROM "user.db" ORDER BY rowid LIMIT 1)");
    return st.next() && st.field(0).boolean();
}

}  // namespace

// A text that yields no whole number becomes -1, which the node filter takes as every node.
int nodeNumber(const std::string& nodeText) { return wholeNumber(nodeText).value_or(-1); }

DeptSettings loadDeptSettings(int siteId, int languageIndex, const std::string& programFolder)
{
    DeptSettings s;
    s.siteId = siteId;
    s.languageIndex = languageIndex;
    s.programFolder = paths::withTrailingSlash(programFolder);
    s.sharedDataPath = sharedDataFolderOf(s.programFolder);
    // Site tables stay in the shared folder unless the multi-site branch below points elsewhere,
    // so every early return keeps this value.
    s.siteDataPath = s.sharedDataPath;

    Database shared(s.sharedDataPath);
    s.oneSys = readOneSys(shared);
    // Without sys.dbf, or without a row for the id, SiteDefaults keeps its initial values, so
    // nodeFilter stays 0 rather than -1.
    if (!shared.tableExists("sys.dbf"))
        return s;
    Statement st = shared.prepare(R"(SELECT * FROM "sys.dbf" WHERE "Sys_ID" = :id ORDER BY rowid LIMIT 1)");
    st.bind("id", siteId);
    if (!st.next())
        return s;
    s.site = defaultsOf(st);
    // Only a multi-site installation uses the folder named by Dir. siteFolderFor gives nothing
    // when that name leads out of the shared folder.
    if (!s.oneSys) {
        const std::string dir = st["Dir"].text();
        const auto folder = siteFolderFor(s.sharedDataPath, dir);
        // Another folder's tables are never edited in the site's place.
        if (!folder)
            throw std::runtime_error("A központ mappája kívül esik az adatbázis mappáján: " + dir);
        s.siteDataPath = *folder;
    }
    return s;
}

std::optional<SiteDefaults> siteDefaultsByName(Database& shared, const std::string& sysName)
{
    Statement st = shared.prepare(R"(SELECT * FROM "sys.dbf" WHERE "SysName" = :name ORDER BY rowid LIMIT 1)");
    st.bind("name", sysName);
    if (!st.next())
        return std::nullopt;
    return defaultsOf(st);
}

std::vector<std::string> siteNames(Database& shared)
{
    std::vector<std::string> names;
    Statement st = shared.prepare(R"(SELECT "SysName" FROM "sys.dbf" ORDER BY rowid)");
    while (st.next())
        names.push_back(st.field(0).text());
    return names;
}

}  // namespace klv::dept
