#pragma once
// What the batch program reads of the site table sys.dbf and the operator row of user.db
// (shared data folder), and the folders of a site.

#include "platform/fs/collectionfolder.h"

#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

struct SiteRow {
    int sysId = 0;
    std::string sysName;
    std::string dir;     // the site's folder name
    std::string route;   // root of the collection folders
    std::string tipus;   // exchange type
    std::string online;  // "1": a buffer device
};

// Every row of sys.dbf in table order. Throws DbError.
std::vector<SiteRow> readSites(const std::string& sharedDataPath);

struct OperatorRow {
    bool oneSys = false;  // single site: the site folder is the shared data folder
    int vatPercent = 0;   // Afa
};

// The first row of user.db; without the table or a row, the defaults. Throws DbError.
OperatorRow readOperatorRow(const std::string& sharedDataPath);

// The collection folder by the rule that the pricing library follows too: a ROUTE that is
// empty or relative, or a DIR that leads out of it, is refused with the reason.
CollectionFolder collectionFolder(const SiteRow& site);

// The site folder: the shared data folder itself for a single site, else the site folder of DIR
// as every program finds it (siteFolderFor). nullopt when DIR is refused.
std::optional<std::string> siteFolder(const std::string& sharedDataPath, const std::string& dir, bool oneSys);

}  // namespace klv::batch
