// The folders and tables of the current site folder and of the shared data folder, brought
// into shape whenever a site becomes current (the main window's CreateDB).
#pragma once

#include "main/core/tables/tablechecks.h"
#include "main/core/users/operatordata.h"

#include <string>
#include <vector>

namespace klv {

struct MainSettings;

// The questions CreateDB may ask, in the active language.
struct SiteTableTexts {
    std::string operatorPrompt;  // "@cUzName"
};

// The table checks of a site folder S and the shared folder C, in their fixed order.
std::vector<TableCheckCall> siteTableChecks(const std::string& S, const std::string& C, const std::string& sysName,
                                            const std::string& sysPrk, int sysDefSzolg);

// The rest of CreateDB after a re-pricing whose program died was put back (repricingrestore.h): folders DAT, LST and Mirror, every table
// check, the operator record of S (asked for when missing), the exchange layouts, menu.db,
// kodnvar.db (its indexes rebuilt at the first activation), the call-table conversions and the
// mobile-bill tables. Fills the operator fields of s. Checks report their own failures; an
// error of the call-table conversion or of the program's own tables is thrown.
void checkSiteTables(TableChecks& checks, MainSettings& s, bool firstActivation, const SiteTableTexts& texts);

// The folders every site folder holds.
inline constexpr const char* kSiteSubFolders[] = {"DAT", "LST", "Mirror"};

}  // namespace klv
