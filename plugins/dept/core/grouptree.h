#pragma once
// The tree of cost centres (groups) of csoport.dbf. A top-level row has Parent "------"; in a
// sound table that is only the default group, whose code is blank. A group's children are the
// rows whose Parent is its code; a group with a blank Parent sits under the default group. A
// unit belongs to the group its group field names, a unit with a blank group field to the
// default group.
//
// The tree is walked with a record of the groups already placed, so rows that name each other
// (or themselves) as parents can never make a walk endless.

#include "plugins/dept/core/unitkind.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

struct GroupNode {
    std::string kod;  // blank for the default group
    std::string parent;
    std::string nev;
    bool aktiv = true;
    int count = 0;  // current units of the shown kind
    int seq = 0;    // the row's place in table order
    std::vector<GroupNode> children;
};

// Top-level nodes in table order, each with its subtree.
using GroupTree = std::vector<GroupNode>;

// Number of current units (Valid 3000-01-01) per group code, over all nodes; "" for units
// without a group.
std::map<std::string, int> unitCounts(Database& site, UnitKind kind);

GroupTree buildGroupTree(Database& site, UnitKind kind);
// Sets every node's count anew for kind.
void refreshCounts(Database& site, GroupTree& tree, UnitKind kind);

// The order of the nodes among their siblings: by name or by code, case-insensitive, or the
// table order; optionally reversed.
enum class GroupSort { None, ByCode, ByName };
void sortGroupTree(GroupTree& tree, GroupSort sort, bool reverse);

// The node of a code (the default group for ""), searched from the last node backwards.
GroupNode* findGroup(GroupTree& tree, const std::string& kod);

// ---- the default group ------------------------------------------------------------------

// At the window's creation: when a blank-coded row exists, every row whose code is blank or
// equals its own parent becomes a blank-coded top-level row; otherwise a default group named
// after the site is added. Returns true when a row was added.
bool ensureDefaultGroup(Database& site, const std::string& siteName);
bool hasDefaultGroup(Database& site);
// The default group row: blank code, Parent "------", pay mode "K", limits 0.
void insertDefaultGroup(Database& site, const std::string& siteName);

// ---- changes ------------------------------------------------------------------------------

// True when group `kod` lies on the Parent chain above `candidate` (or is it): making
// `candidate` the parent of `kod` would close a circle. The default group lies above every
// group whose chain reaches a blank Parent.
bool isAtOrBelow(Database& site, const std::string& candidate, const std::string& kod);

// Files every version of each unit under group `kod`. One transaction.
void moveUnits(Database& site, UnitKind kind, const std::vector<std::string>& keys, const std::string& kod);

enum class GroupMove { Moved, Refused };
// Makes `newParent` the Parent of group `kod` ("" puts it under the default group). Refused for
// the default group, for the root mark as parent, and for a parent at or below the group.
GroupMove moveGroup(Database& site, const std::string& kod, const std::string& newParent);

// Deletes group `kod`: its units (every version, every kind) and its subgroups pass to its
// parent, or to the default group when it stood at the top. The default group is never
// deleted (returns false). One transaction.
bool deleteGroup(Database& site, const std::string& kod);

}  // namespace klv::dept
