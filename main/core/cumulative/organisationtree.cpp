/*
 * Builds a parent-linked tree of cost centres or trunk groups and gives ordered access to it. The
 * constructor indexes the nodes by parent code in byParent_. tops and children both go through
 * isTop and sorted, and walk combines them into a depth-first traversal without recursion, with
 * enter and leave callbacks. cycles follows the parent links on its own to find nodes that no walk
 * reaches. The node pointers handed out point into nodes_, which does not change after
 * construction.
 */
#include "main/core/cumulative/organisationtree.h"

#include "platform/store/database.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace klv::cumulative {

OrganisationTree OrganisationTree::load(Database& site, ListKind kind)
{
    std::vector<TreeNode> nodes;
    // Trunk-group ids and parents are integers turned into text, so they compare as text from here
    // on. A NULL parent becomes an empty string, which is not the top mark. A missing table gives
    // an empty tree.
    if (kind == ListKind::TrunkGroups) {
        if (site.tableExists("COGRP.DB")) {
            Statement st = site.prepare("SELECT \"id\", \"parent\", \"name\" FROM \"COGRP.DB\"");
            while (st.next())
                nodes.push_back({std::to_string(st.field(0).integer()),
                                 st.field(1).isNull() ? std::string() : std::to_string(st.field(1).integer()),
                                 st.field(2).text()});
        }
        return OrganisationTree(std::move(nodes), "-1");
    }
    if (site.tableExists("CSOPORT.DBF")) {
        Statement st = site.prepare("SELECT \"Kod\", \"Parent\", \"Nev\" FROM \"CSOPORT.DBF\"");
        while (st.next())
            nodes.push_back({st.field(0).text(), st.field(1).text(), st.field(2).text()});
    }
    return OrganisationTree(std::move(nodes), "------");
}

OrganisationTree::OrganisationTree(std::vector<TreeNode> nodes, std::string topMark)
    : nodes_(std::move(nodes)), topMark_(std::move(topMark))
{
    // byParent_ keeps indices into nodes_, which stay valid because nodes_ is not changed after
    // this.
    for (size_t i = 0; i < nodes_.size(); ++i)
        byParent_.emplace(nodes_[i].parent, i);
}

// With the trunk-group mark "-1" only the parent decides; a blank code does not make a node a top.
bool OrganisationTree::isTop(const TreeNode& n) const
{
    // The default group (blank code) stands at the top whatever its parent says.
    return n.parent == topMark_ || (n.code.empty() && topMark_ != "-1");
}

std::vector<const TreeNode*> OrganisationTree::sorted(std::vector<const TreeNode*> list, TopOrder order) const
{
    // The sort is stable, so equal keys keep table order. ByName falls back to the code when names
    // match. Codes compare as text, so trunk group "10" sorts before "9".
    std::stable_sort(list.begin(), list.end(), [order](const TreeNode* a, const TreeNode* b) {
        if (order == TopOrder::ByName && a->name != b->name)
            return a->name < b->name;
        return a->code < b->code;
    });
    return list;
}

std::vector<const TreeNode*> OrganisationTree::tops(TopOrder order) const
{
    std::vector<const TreeNode*> out;
    for (const TreeNode& n : nodes_)
        if (isTop(n))
            out.push_back(&n);
    return sorted(std::move(out), order);
}

std::vector<const TreeNode*> OrganisationTree::children(const std::string& code, TopOrder order) const
{
    std::vector<const TreeNode*> out;
    auto [from, to] = byParent_.equal_range(code);
    for (auto it = from; it != to; ++it) {
        const TreeNode& n = nodes_[it->second];
        // The node itself (one that names itself as parent) and any top are left out, so a top
        // never appears as anyone's child.
        if (n.code != code && !isTop(n))
            out.push_back(&n);
    }
    return sorted(std::move(out), order);
}

void OrganisationTree::walk(TopOrder order, const std::function<void(const Visit&)>& enter,
                            const std::function<void(const Visit&, bool)>& leave) const
{
    // Shared by all tops, so a node reachable along two paths (e.g. under two nodes with the same
    // code) is entered only under the first.
    std::set<const TreeNode*> visited;
    // Depth first without recursion: a deep tree cannot exhaust the stack.
    struct Frame {
        Visit visit;
        std::vector<const TreeNode*> children;
        size_t next = 0;
    };
    for (const TreeNode* top : tops(order)) {
        if (!visited.insert(top).second)
            continue;
        std::vector<Frame> stack;
        enter({top, 0});
        // A node that names itself as its parent is not descended into.
        stack.push_back(
            {{top, 0}, top->code == top->parent ? std::vector<const TreeNode*>() : children(top->code, order)});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.children.size()) {
                // The frame is moved out before pop_back so that leave still gets its visit.
                // hadChildren is true whenever the child list was non-empty, even if every child
                // had already been visited.
                const Frame done = std::move(f);
                stack.pop_back();
                leave(done.visit, !done.children.empty());
                continue;
            }
            // Each pass enters one child. The reference f is not used after the push_back below,
            // which may reallocate the stack.
            const TreeNode* child = f.children[f.next++];
            if (!visited.insert(child).second)
                continue;
            const Visit v{child, f.visit.level + 1};
            enter(v);
            stack.push_back({v, children(child->code, order)});
        }
    }
}

std::vector<std::vector<std::string>> OrganisationTree::cycles() const
{
    // Where codes repeat, only the first node is kept for the parent lookups.
    std::unordered_map<std::string, const TreeNode*> byCode;
    for (const TreeNode& n : nodes_)
        byCode.emplace(n.code, &n);
    std::set<std::string> reported;
    std::vector<std::vector<std::string>> out;
    // Every node starts its own climb, so a cycle is found once from each of its members and
    // deduplicated below.
    for (const TreeNode& start : nodes_) {
        // Follow the parent links until a top, a missing parent or a node seen on this path.
        std::vector<std::string> path;
        std::set<std::string> onPath;
        const TreeNode* n = &start;
        while (n && !isTop(*n) && onPath.insert(n->code).second) {
            path.push_back(n->code);
            auto it = byCode.find(n->parent);
            n = it == byCode.end() ? nullptr : it->second;
        }
        // A top that names itself as its parent and has a code, such as code "-1" with parent
        // "-1", counts as a one-node cycle; any other top ends an ordinary path.
        const bool selfTop = n && isTop(*n) && n->code == n->parent && !n->code.empty();
        if (!n || (isTop(*n) && !selfTop))
            continue;
        std::vector<std::string> cycle;
        if (selfTop) {
            cycle = {n->code};
        } else {
            // Only the part of the path from the first visit of the repeated node is the cycle:
            // for A to B to C and back to B, the path is A, B, C and the cycle is B, C; A only
            // leads into it.
            auto at = std::find(path.begin(), path.end(), n->code);
            cycle.assign(at, path.end());
        }
        // Rotating to the smallest code gives the same form from every start, so the set keyed on
        // the first code reports each cycle once.
        std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
        if (reported.insert(cycle.front()).second)
            out.push_back(std::move(cycle));
    }
    return out;
}

}  // namespace klv::cumulative
