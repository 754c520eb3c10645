#pragma once

#include "platform/rights/rightproof.h"
#include "platform/rules/shownunits.h"

// The trunk ports of a site (pabx4.dbf, site folder) as the trunk-group window lists and moves
// them: one row per port and version, the current version ending on 3000-01-01.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {

struct TrunkPort {
    std::string port;
    std::string number;       // Telszam
    bool metered = false;     // Imp: metered pulses received
    int minTime = 0;          // TMin
    int deduction = 0;        // levon
    int maxTime = 0;          // TMax
    double subscription = 0;  // Elofiz
    int64_t rowId = 0;        // of the current row: an older site may hold a port's current version twice
};

struct PortMatch {
    int group = 0;
    std::string port;
};

class TrunkPorts {
public:
    explicit TrunkPorts(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // The current versions of a group's ports by port, a port's rows in table order; group 0 (or
    // below) lists the ports without a group. Throws DbError.
    std::vector<TrunkPort> current(int group) const;
    // Puts every version of the ports into the group, in one transaction.
    void move(RightProof<rights::CoGroup>, const std::vector<std::string>& ports, int group);
    // Deletes the ports by the rows the window listed (deleteShownUnits): every version of a port,
    // or of a port listed twice the row chosen alone. Returns those left as they are: another
    // program deleted or changed them since the window listed them.
    std::vector<ShownUnit> remove(RightProof<rights::CoGroup>, const std::vector<ShownUnit>& ports);
    // The first row whose port or number holds the text as typed (no wildcards).
    std::optional<PortMatch> find(const std::string& text) const;

private:
    std::string folder_;
};

}  // namespace klv
