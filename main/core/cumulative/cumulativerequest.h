#pragma once
// What a cumulative computation is asked to do. The desktop program fills it from its window,
// its settings and the chosen profile; the batch program from a job. Every condition that is
// left at its default asks for nothing.

#include "common/datetime.h"
#include "main/core/cumulative/cumulativekind.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace klv::cumulative {

// Which collected calls count.
struct CallConditions {
    // Only calls whose charge N_VAL is above this.
    std::optional<double> chargeAbove;
    // OFFICIAL "H", "M", "I"; none of the three passes no call.
    bool official = true, priv = true, unknown = true;
    // Calls that carry a PIN code, an account code.
    bool withPin = true, withAccount = true;
    // Site nodes: a call counts when its NOD, read as a number, is one of these, or is empty.
    // nullopt: every node.
    std::optional<std::vector<int>> nodes;
    // Trunk groups of the profile and those chosen in the settings: a call counts only on a
    // port of one of the groups of each non-empty list.
    std::vector<int> profileTrunkGroups;
    std::vector<int> chosenTrunkGroups;
    // Call directions: local, mobile, domestic, international.
    std::array<bool, kDirectionCount> directions{true, true, true, true};
};

enum class FeeSource { TrunkPorts = 0, Extensions = 1 };

enum class TopOrder { ByCode, ByName };

struct CumulativeRequest {
    ListKind kind = ListKind::Extensions;
    std::string siteFolder;                 // calls, master tables and the result; ends in "/"
    std::string callTable = "gyujto.dbf";   // the collected calls (TCallListRecord)
    std::string resultTable = "GONGY.DBF";  // re-created with the result
    DateTime periodStart, periodEnd;        // the collected period
    std::string periodLabel;                // written into datum of every row

    CallConditions calls;
    // Whether MAGAN and HIVAT are filled (the desktop's lists).
    bool splitOfficial = true;

    // Units of the list kinds without a tree. Every master version, called or not (the
    // extension list with fees), or only the versions that calls reach.
    bool everyExtensionVersion = false;
    // The "no code" row of a PIN list for calls without a PIN; empty: no such row.
    std::string noCodeName;
    // Only these units (a job's units); nullopt: every unit.
    std::optional<std::set<std::string>> units;

    // Tree kinds.
    TopOrder topOrder = TopOrder::ByCode;
    std::string siteName;  // name of the top rows of the trunk-group tree
    // Only unit versions that calls reach (a job's tree); else every version of the period.
    bool calledUnitsOnly = false;
    // Keep only the nodes whose code is one of these (a job's units); nullopt: every node.
    std::optional<std::set<std::string>> keepNodes;

    // The fee of the extension's own master row (mellek.dbf Elof) on an extension list.
    bool versionFees = false;
    // Subscription fees from trunk ports or extensions: per unit where the list's units are
    // the fee's source (extensions from extensions, trunk ports from trunk ports), otherwise
    // spread over the units in proportion to their charges.
    bool subscriptionFees = false;
    FeeSource feeSource = FeeSource::TrunkPorts;
    // Trunk ports whose fees count when the source is trunk ports; empty: every port.
    std::vector<std::string> feePorts;

    bool mobileCosts = false;  // TMOBIL.DBF costs of the units' devices
    double valueLimit = 0;     // unit rows below it without a fee are left out
    bool roundNet = false;     // ossz to whole numbers
    bool maskPins = false;     // MASZK "*" on PIN rows
    std::string totalName;     // Nev of the grand-total row
};

// What a running computation tells its window, and how the window stops it.
struct ProgressInfo {
    enum class Phase { Units, Calls, Finishing };
    Phase phase = Phase::Units;
    int64_t done = 0;
    int64_t total = 0;
    std::string status;  // the node or unit being handled
};

struct CumulativeCallbacks {
    std::function<void(const ProgressInfo&)> progress;
    std::function<bool()> cancelRequested;
};

}  // namespace klv::cumulative
