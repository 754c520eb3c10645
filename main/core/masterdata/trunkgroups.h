#pragma once
// The trunk-group tree of a site (cogrp.db, site folder). A group names the service package that
// prices calls on its ports, the prefix dialled numbers lack, the tie-line and internal flags
// pricing reads, and cost limits. Group 0 is the default group of every port without one; a top
// group has parent -1. The tree never holds a cycle: a group can't become its own ancestor.

#include "platform/rights/rightproof.h"
#include "platform/rules/namerules.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klv {

class Database;

inline constexpr const char* kTrunkGroupTable = "cogrp.db";

struct TrunkGroup {
    int id = 0;
    int parent = -1;
    std::string name;
    int package = 0;        // id_szolg
    bool tieLine = false;   // alv
    bool internal = false;  // belso
    int dayMin = 0, dayMax = 0, monthMin = 0, monthMax = 0;
    std::string prefix;  // prk
};

struct TrunkGroupNode {
    TrunkGroup group;
    std::vector<TrunkGroupNode> children;
};

// True when `parent` is `id` or one of its descendants: found by walking up from `parent`, so a
// loop already in the data ends the walk instead of running for ever.
bool wouldMakeCycle(const std::vector<TrunkGroup>& groups, int id, int parent);
// The ids of the groups that stand on a loop of parent links, in id order.
std::vector<int> groupsOnCycles(const std::vector<TrunkGroup>& groups);
// The tree below the top groups (parent -1), children in id order. A group whose parent is
// itself, or that is reached a second time, is not descended into.
std::vector<TrunkGroupNode> groupTree(const std::vector<TrunkGroup>& groups);

class TrunkGroups {
public:
    explicit TrunkGroups(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // Every group, by id. Throws DbError.
    std::vector<TrunkGroup> all() const;
    std::optional<TrunkGroup> byId(int id) const;
    // Writes the root group 0 when the table has no top group; true when it did.
    bool ensureRoot(RightProof<rights::CoGroup>, const std::string& siteName, int package, const std::string& prefix);
    // The trunk-port rows of each group, every version counted; a port without a group (GRP
    // below 1 or empty) counts for group 0.
    std::map<int, int> portCounts() const;
    int nextId() const;

    // Writes a group (inserted when isNew). Refused "@cIdExists" for a new group whose id is
    // taken, "@cTooLong" for a name or prefix longer than its column, "@cCycle" when its parent
    // is the group itself or one of its descendants.
    void save(RightProof<rights::CoGroup>, const TrunkGroup& group, bool isNew);
    void setParent(RightProof<rights::CoGroup>, int id, int parent);
    // Refused "@cGroupInUse" while the group has child groups or trunk ports.
    void remove(RightProof<rights::CoGroup>, int id);

private:
    std::string folder_;
};

// A top group's package is the site's default: sys.dbf DefSzolg of the site (shared folder).
void setSiteDefaultPackage(RightProof<rights::CoGroup>, const std::string& sharedDataPath, int sysId, int package);

// The top groups (parent -1) take a site's localisation: its default package and its area prefix
// ("@cTooLong" for a prefix longer than its column).
void setTopGroupsLocalisation(RightProof<rights::Hon>, Database& site, int package, const std::string& prefix);
// The site's own group (id 0) takes the package a removed site's references fall back to.
void setSiteGroupPackage(Database& site, int package);

// The rule of save over the rows a text import of the group table gives: no row takes the id of
// an earlier one ("@cIdExists").
ImportRowRule trunkGroupImportRule();

// Refused "@cCycle" (detail: the groups' ids) when the table's parent links hold a loop; for a
// group table just imported, inside the import's transaction.
void refuseGroupCycles(Database& db);

}  // namespace klv
