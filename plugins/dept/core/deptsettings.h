#pragma once
// The settings the structure window and its dialogs work with: the folders of the host program
// and of the site, the single-site switch and the site's defaults from SYS.DBF.

#include "plugins/dept/core/unitkind.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

// What a site record gives the structure window (SYS.DBF of the shared data folder).
struct SiteDefaults {
    std::string sysName;
    std::string nodeText;  // Nod as stored: the node the trunk ports of bulk creation start with
    int defSzolg = 0;      // default service package
    int defCoMint = 0;     // trunk defaults, seconds
    int defCoMaxt = 0;
    int defCoLevon = 0;
    double defCoElof = 0;
    bool impMod = false;  // new trunk lines measured
    int extWatch = 0;     // days after which an extension without calls is idle
    int nodeFilter = 0;   // units of this node only; -1 every node
};

struct DeptSettings {
    int languageIndex = 0;
    int siteId = 0;
    std::string programFolder;   // the host program's folder, ending in "/"
    std::string sharedDataPath;  // [MAIN] Path2db, by default install root + "_data/"
    std::string siteDataPath;    // the site's folder, or the shared data folder
    bool oneSys = false;         // single-site installation: the exchange filter is offered
    SiteDefaults site;
    UnitKind unitKind = UnitKind::Extensions;
};

// The settings for a site: the shared data folder as every program of the installation finds it
// (Kalvora.ini [MAIN] Path2db beside the program), the single-site switch from user.db, the rest
// from the site's SYS.DBF row. A missing row leaves the defaults empty (node filter 0). Throws
// DbError when the shared tables cannot be read, and an error when the site's folder name leads
// out of the shared data folder.
DeptSettings loadDeptSettings(int siteId, int languageIndex, const std::string& programFolder);

// The defaults of the SYS.DBF row of a site name, nullopt when there is none.
std::optional<SiteDefaults> siteDefaultsByName(Database& shared, const std::string& sysName);

// SysName of every site, in table order (the exchange filter's items).
std::vector<std::string> siteNames(Database& shared);

// The node of a SYS.DBF Nod text: its integer value, -1 when it is no number.
int nodeNumber(const std::string& nodeText);

}  // namespace klv::dept
