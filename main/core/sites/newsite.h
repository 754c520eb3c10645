// Creating a site from the new-site window: the proposed name, folder and node, the checks of
// what the user typed, and the folder and record it makes.
#pragma once

#include "main/core/sites/siterecord.h"
#include "platform/rights/rightproof.h"

#include <string>
#include <string_view>

namespace klv {

class SiteStore;

struct NewSiteProposal {
    std::string name;    // word + n as "%2d"
    std::string folder;  // word + n as "%02d"
    std::string node;    // n - 1 as "%02d"
};

// n is the number of existing sites plus one; word is "Rendszer" / "Site".
NewSiteProposal proposeNewSite(int existingSites, std::string_view word);

enum class NewSiteProblem { None, EmptyName, EmptyDir, BadDir, NameExists, DirExists };

struct NewSiteCheck {
    NewSiteProblem problem = NewSiteProblem::None;
    bool onName() const { return problem == NewSiteProblem::EmptyName || problem == NewSiteProblem::NameExists; }
};

// The checks of "Ok", in order: empty name, empty folder, a folder name that is not one plain
// name, a name SYS.DBF has, a folder that exists under the shared data folder.
NewSiteCheck checkNewSite(const SiteStore& store, const std::string& name, const std::string& dir);

// Creates the site folder under the shared data folder and appends the site record with the
// defaults of a new site. Throws FileError when the folder cannot be created (nothing is
// written then), DbError when the record cannot be written. Returns the site folder.
std::string createNewSite(RightProof<rights::Sites>, SiteStore& store, SysRecord record);

// The record of a new site: the window's fields on the defaults of a new site.
SysRecord newSiteRecord(const std::string& name, const std::string& dir, const std::string& node,
                        const std::string& tipus, int onlineIndex, const std::string& route, int sysId);

}  // namespace klv
