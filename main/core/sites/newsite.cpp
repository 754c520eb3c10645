/*
 * Builds the proposed name, folder and node for a new site, then checks the typed fields in a
 * fixed order and reports only the first problem. It creates the site folder before the record is
 * appended, and fills a SysRecord from the window's fields.
 */
#include "main/core/sites/newsite.h"

#include "main/core/sites/sitestore.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"

#include <cstdio>

namespace klv {

NewSiteProposal proposeNewSite(int existingSites, std::string_view word)
{
    const int n = existingSites + 1;
    char buf[32];
    NewSiteProposal p;
    // "%2d" pads with a blank: with two sites n is 3, giving the name "Site 3", the folder
    // "Site03" and the node "02".
    std::snprintf(buf, sizeof buf, "%2d", n);
    p.name = std::string(word) + buf;
    std::snprintf(buf, sizeof buf, "%02d", n);
    p.folder = std::string(word) + buf;
    std::snprintf(buf, sizeof buf, "%02d", n - 1);
    p.node = buf;
    return p;
}

NewSiteCheck checkNewSite(const SiteStore& store, const std::string& name, const std::string& dir)
{
    NewSiteCheck c;
    // Only blanks and tabs count as empty, so a name of spaces is EmptyName.
    const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
    if (blank(name))
        c.problem = NewSiteProblem::EmptyName;
    else if (blank(dir))
        c.problem = NewSiteProblem::EmptyDir;
    else if (!isPlainFolderName(dir))
        c.problem = NewSiteProblem::BadDir;
    else if (store.nameExists(name))
        c.problem = NewSiteProblem::NameExists;
    else if (siteFolderExists(store.folder(), dir))
        c.problem = NewSiteProblem::DirExists;
    return c;
}

std::string createNewSite(RightProof<rights::Sites> right, SiteStore& store, SysRecord record)
{
    const auto folder = siteFolderFor(store.folder(), record.Dir);
    // The folder must resolve and Dir must be one plain name before anything is created.
    if (!folder || !isPlainFolderName(record.Dir))
        throw FileError(invalidSiteFolderText(record.Dir));
    // The folder is made first, so a failure here leaves SYS.DBF unchanged.
    if (const FsResult made = paths::ensureFolder(*folder); !made)
        throw FileError(made.error);
    store.appendNew(right, record);
    return *folder;
}

SysRecord newSiteRecord(const std::string& name, const std::string& dir, const std::string& node,
                        const std::string& tipus, int onlineIndex, const std::string& route, int sysId)
{
    SysRecord r;
    r.SysName = name;
    r.Dir = dir;
    r.Nod = node;
    r.TIPUS = tipus;
    // ONLINE keeps the combo index as text, such as "1".
    r.ONLINE = std::to_string(onlineIndex);
    r.ROUTE = route;
    r.Sys_ID = sysId;
    return r;
}

}  // namespace klv
