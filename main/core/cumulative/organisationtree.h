#pragma once
// The tree a cumulative list hangs its units in: the cost centres of csoport.dbf (a top row has
// Parent "------"; the default group, blank code, is a top row too) or the trunk groups of
// cogrp.db (a top group has parent -1). The walk visits every node once: a node that is its
// own ancestor is reported, never walked again.

#include "main/core/cumulative/cumulativerequest.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct TreeNode {
    std::string code;    // cost-centre code, or the trunk group's id as text
    std::string parent;  // "------" / "-1" on top rows; blank under the default group
    std::string name;
};

class OrganisationTree {
public:
    // The cost centres (kinds 1 and 9) or the trunk groups (kind 10) of the site folder.
    static OrganisationTree load(Database& site, ListKind kind);
    OrganisationTree(std::vector<TreeNode> nodes, std::string topMark);

    // Top nodes ordered by code or by name.
    std::vector<const TreeNode*> tops(TopOrder order) const;
    // Children of a node in the same order; never the node itself.
    std::vector<const TreeNode*> children(const std::string& code, TopOrder order) const;
    const std::string& topMark() const { return topMark_; }

    struct Visit {
        const TreeNode* node;
        int level;  // 0 for a top node
    };
    // Walks the tree from its tops, depth first: enter(node) before its children, leave(node)
    // after them. A node met a second time is not walked again.
    void walk(TopOrder order, const std::function<void(const Visit&)>& enter,
              const std::function<void(const Visit&, bool hadChildren)>& leave) const;

    // The cycles among the parent links: each as the codes along it, starting from its
    // smallest code. The nodes of a cycle are never reached from a top node.
    std::vector<std::vector<std::string>> cycles() const;

private:
    std::vector<const TreeNode*> sorted(std::vector<const TreeNode*> list, TopOrder order) const;
    bool isTop(const TreeNode& n) const;

    std::vector<TreeNode> nodes_;
    std::string topMark_;
    std::multimap<std::string, size_t> byParent_;
};

}  // namespace klv::cumulative
