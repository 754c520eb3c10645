#pragma once
// What the statistics pickers offer: the units of a statistics kind (trunk ports, extensions,
// cost centres), the called-number patterns and the trunk-group tree, read from a site folder.

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::statistics {

// Statistics unit kinds, shared by the traffic statistics, the busy tables and the pickers.
enum StatKind : int {
    kKindNone = 0,
    kCoIncoming = 1,   // trunk ports, incoming traffic (also the trunk busy table)
    kCoOutgoing = 2,   // trunk ports, outgoing traffic
    kExtOutgoing = 3,  // extensions, outgoing traffic (also the extension busy table)
    kCostCentres = 4,
    kCallTypes = 5,    // the fixed units "M", "H", "I"
    kCallNumbers = 6,  // called-number patterns
    kExtIncoming = 7,
    kTrunkGroup = 8,  // the ports of one trunk group (busy table)
    kExtAnswer = 9,   // extensions, answer statistics
};

struct StatUnit {
    std::string code;
    std::string name;
    friend bool operator==(const StatUnit&, const StatUnit&) = default;
};

// The units the picker offers for a kind, in the order of their query: current trunk ports by
// port, current extensions by number, cost centres by name. Kinds without a list give none.
std::vector<StatUnit> loadStatUnits(Database& site, int kind);

// The current ports of a trunk group, by port.
std::vector<StatUnit> trunkGroupPorts(Database& site, int groupId);

// How a typed called number becomes a pattern.
enum class PatternMatch { Exact = 0, StartsWith = 1, Contains = 2, EndsWith = 3 };
std::string callPattern(const std::string& number, PatternMatch match);
// The text a pattern looks for: one leading and one trailing "%" removed.
std::string patternCore(const std::string& pattern);

// One trunk group of the tree, with the groups filed under it.
struct TrunkGroupNode {
    int id = 0;
    std::string name;
    int parent = 0;
    std::vector<TrunkGroupNode> children;
};

// The trunk groups under the root group (id 0), which itself is not offered; children sorted
// by name. A group that is its own ancestor is shown once where the walk first meets it and
// is not walked again, so a damaged tree cannot make the walk endless.
std::vector<TrunkGroupNode> loadTrunkGroupTree(Database& site);

}  // namespace klv::statistics
