#pragma once
// The cumulative computation as the desktop program's window asks for it: the kind chosen
// from its menu, the chosen profile, its GONGY.INI switches, the settings window's
// valued-calls switch and trunk groups, and the period of the collected calls.

#include "main/core/cumulative/cumulativeprofile.h"
#include "main/core/cumulative/cumulativerequest.h"
#include "main/core/cumulative/gongysettings.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct DesktopChoices {
    ListKind kind = ListKind::Extensions;
    std::string siteFolder;
    CumulativeProfile profile;
    GongySettings settings;
    bool valuedCallsOnly = true;   // chkVal
    std::vector<int> trunkGroups;  // DstList of the settings window
    std::string siteName;          // top rows of the trunk-group tree
    std::string noCodeName;        // "@cNoCode"
    std::string totalName;         // "@cEndTotal"
};

// The period of the collected calls: KI and VI of gyujto.db; nullopt when it has none.
std::optional<std::pair<DateTime, DateTime>> collectedPeriod(Database& site);

// The request; the period is read from the site's collected calls (empty when none).
CumulativeRequest desktopRequest(Database& site, const DesktopChoices& choices);

}  // namespace klv::cumulative
