/*
 * Decides which rows of a cumulative list the window shows and in what order. CumulativeView holds
 * the rows, the sort order, the filter and a navigation state with a current node code. The
 * navigation methods only change the state and the node. shown() recomputes the result on every
 * call: it indexes the structure rows by ktgh, keeps the rows the state allows, applies rowPasses
 * and stable-sorts them. The returned pointers point into rows_, so they are valid only until
 * setRows replaces the rows.
 */
#include "main/core/cumulative/cumulativeview.h"

#include "common/numtext.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace klv::cumulative {

namespace {

// An operator other than the four listed yields false, so such a condition rejects every row.
template <class T>
bool compare(const T& a, const std::string& op, const T& b)
{
    if (op == "=")
        return a == b;
    if (op == "<>")
        return a != b;
    if (op == "<")
        return a < b;
    if (op == ">")
        return a > b;
    return false;
}

// Only the count and charge columns of the four directions, DB and OSSZ have a number here. Any
// other name gives nullopt, so a condition on it passes no row.
std::optional<double> numberOf(const CumulativeRow& r, const std::string& column)
{
    const char* prefixes[] = {"LOC", "MOB", "NAT", "INT"};
    for (size_t d = 0; d < kDirectionCount; ++d) {
        if (column == std::string(prefixes[d]) + "DB")
            return static_cast<double>(r.dir[d].count);
        if (column == std::string(prefixes[d]) + "PR")
            return r.dir[d].charge;
    }
    if (column == "DB")
        return static_cast<double>(r.db);
    if (column == "OSSZ")
        return r.ossz;
    return std::nullopt;
}

}  // namespace

// Every condition must hold, and an empty filter passes every row. Unit and name compare as exact,
// case-sensitive strings.
bool rowPasses(const CumulativeRow& row, const std::vector<RowCondition>& filter)
{
    for (const RowCondition& c : filter) {
        if (c.column == "EGYSEG" || c.column == "NEV") {
            if (!compare(c.column == "EGYSEG" ? row.egyseg : row.nev, c.op, c.value))
                return false;
            continue;
        }
        // The condition's value is parsed again for each row, using the current decimal separator.
        const std::optional<double> value = parseFloatStr(c.value, decimalSeparator());
        const std::optional<double> have = numberOf(row, c.column);
        if (!value || !have || !compare(*have, c.op, *value))
            return false;
    }
    return true;
}

// Navigation goes back to all rows with no node, but the order and the filter are kept.
void CumulativeView::setRows(std::vector<CumulativeRow> rows)
{
    rows_ = std::move(rows);
    state_ = ViewState::All;
    node_.clear();
}

// Clears the filter as well. node_ is kept, but it has no effect in the All state.
void CumulativeView::extractAll()
{
    state_ = ViewState::All;
    filter_.clear();
}

void CumulativeView::levelTop() { state_ = ViewState::Nodes; }

// When the row has no parent, node_ stays as it was, so the view narrows to the previous node's
// subtree.
void CumulativeView::levelUp(const CumulativeRow& current)
{
    state_ = ViewState::UpOneLevel;
    if (!current.parent.empty())
        node_ = current.parent;
}

// Stepping in on the node already entered works as a toggle and returns to the nodes-only view.
void CumulativeView::stepIn(const CumulativeRow& current)
{
    if (state_ == ViewState::InNode && node_ == current.ktgh) {
        state_ = ViewState::Nodes;
        return;
    }
    node_ = current.ktgh;
    state_ = ViewState::InNode;
}

// A row with no ktgh belongs only to the empty node. Otherwise the walk climbs from the row's
// node: with ktgh "B", B's parent "A" and node_ "A", it checks B, then A, and returns true. The
// node's own rows therefore count as inside it.
bool CumulativeView::inNode(const CumulativeRow& r, const NodeIndex& nodes) const
{
    if (r.ktgh.empty())
        return node_.empty();
    // Up the parents from the row's node; a loop in the parents ends the walk.
    std::set<std::string> seen;
    std::string code = r.ktgh;
    // The seen set stops the walk when a code repeats, as with A parented by B and B by A. A code
    // that has no structure row ends the walk with false.
    while (seen.insert(code).second) {
        if (code == node_)
            return true;
        auto it = nodes.find(code);
        if (it == nodes.end())
            return false;
        code = it->second->parent;
    }
    return false;
}

std::vector<const CumulativeRow*> CumulativeView::shown() const
{
    // When two structure rows share a ktgh, emplace keeps the first.
    NodeIndex nodes;
    for (const CumulativeRow& n : rows_)
        if (n.isStructure())
            nodes.emplace(n.ktgh, &n);
    std::vector<const CumulativeRow*> out;
    for (const CumulativeRow& r : rows_) {
        if (state_ == ViewState::Nodes && !(r.isStructure() || r.isTotal()))
            continue;
        if ((state_ == ViewState::UpOneLevel || state_ == ViewState::InNode) && !inNode(r, nodes))
            continue;
        if (!rowPasses(r, filter_))
            continue;
        out.push_back(&r);
    }
    // trx and strl come before the chosen key, so the order only sorts rows that share both. The
    // grand total, with kTotalTrx, sorts last. With None, only trx and strl decide.
    auto key = [this](const CumulativeRow& r) -> std::tuple<int64_t, int64_t, std::string, double> {
        switch (order_) {
        case SortOrder::Unit:
            return {r.trx, r.strl, r.egyseg, 0};
        case SortOrder::Name:
            return {r.trx, r.strl, r.nev, 0};
        case SortOrder::Count:
            return {r.trx, r.strl, {}, static_cast<double>(r.db)};
        case SortOrder::Sum:
            return {r.trx, r.strl, {}, r.ossz};
        case SortOrder::None:
            break;
        }
        return {r.trx, r.strl, {}, 0};
    };
    // The stable sort keeps the table order of rows whose keys are equal.
    std::stable_sort(out.begin(), out.end(),
                     [&](const CumulativeRow* a, const CumulativeRow* b) { return key(*a) < key(*b); });
    return out;
}

}  // namespace klv::cumulative
