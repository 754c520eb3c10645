// The site records of SYS.DBF in the shared data folder. Every call opens the folder's table
// store; errors are thrown as DbError for the window to report.
#pragma once

#include "main/core/sites/siterecord.h"
#include "platform/rights/rightproof.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {

struct SiteItem {
    std::string name;
    int id = 0;
};

class SiteStore {
public:
    explicit SiteStore(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Name and id of every site, in table order.
    std::vector<SiteItem> list() const;
    bool empty() const;
    std::optional<SysRecord> byId(int sysId) const;
    std::optional<SysRecord> byName(const std::string& name) const;
    std::optional<SysRecord> first() const;
    bool nameExists(const std::string& name) const;
    // The largest Sys_ID plus 1; 1 for an empty table.
    int nextId() const;

    // Appends a record with every column: the first site, which the start-up makes in an empty
    // table before anybody could choose a command.
    void appendAll(const SysRecord& r);
    // Appends a site made by the new-site window: its own fields and the site defaults; the
    // collection numbers, the localisation and the default package stay empty.
    void appendNew(RightProof<rights::Sites>, const SysRecord& r);
    // Writes the fields of the site-settings window into the row named `name` (the name, the
    // localisation, the default package, the download settings and the id are not written).
    void saveSettings(RightProof<rights::Sites>, const std::string& name, const SysRecord& r);
    void rename(RightProof<rights::Sites>, const std::string& oldName, const std::string& newName);
    void remove(RightProof<rights::Sites>, const std::string& name);

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

// A site's folder name is one folder of the shared data folder (or none: the folder itself), so
// that no site's tables or collection folder can lie anywhere else. Throws FileError otherwise.
void requireSiteDir(const std::string& dir);

// Writes the shared SYS.DBF over the SYS.DBF of a collection root (the collecting computer
// reads the site records there). The old table is replaced only once the copy is complete.
void copySitesTo(RightProof<rights::Sites>, const SiteStore& store, const std::string& routeFolder);

// The download schedule letolt.db of a collection root follows a renamed site; nothing happens
// where the folder holds no such table.
void renameInDownloadSchedule(RightProof<rights::Sites>, const std::string& routeFolder, const std::string& oldName,
                              const std::string& newName);

}  // namespace klv
