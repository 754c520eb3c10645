#pragma once
// The sites of SYS.DBF in the shared data folder, as the web pages offer them, and the folder
// of each.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

struct SiteRow {
    int sysId = 0;
    std::string name;
    std::string dir;
    std::string nod;  // as stored: two characters
};

enum class SiteOrder { ByNode, ById };

std::vector<SiteRow> readSites(Database& data, SiteOrder order);

// A site node as a whole number; -1 when it is not one.
int nodeNumber(std::string_view nod);

// The folder of a site, ending in "/": the data folder + the site's Dir, the data folder itself
// for an empty Dir; nullopt when the Dir is no plain folder name ("a/b", ".."), so that the site
// cannot be used.
std::optional<std::string> siteFolder(const std::string& dataPath, const SiteRow& site);
// What a user who chose a site that cannot be used is told: which site, and why.
std::string refusedSiteText(const SiteRow& site);

// The folder of a site as siteFolder gives it; the data folder itself for a site that does not
// exist. A site that cannot be used throws with refusedSiteText.
std::string GetSystemDataDir(const std::string& dataPath, Database& data, int site);

}  // namespace klv::web
