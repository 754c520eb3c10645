// Clean-up of references in a site folder after a site became current: trunk ports of groups
// that no longer exist go to the root group, the root group takes the site's default package,
// and extensions, PIN codes and ports of cost centres that no longer exist lose their centre.
#pragma once

#include <string>

namespace klv {

// Throws DbError.
void cleanUpSiteReferences(const std::string& siteFolder, int sysDefSzolg);

}  // namespace klv
