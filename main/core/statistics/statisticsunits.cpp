/*
 * Reads the picker lists from a site database. Each list comes from one ordered query, and a
 * missing table gives an empty list instead of a query error. The trunk-group tree is built from
 * parent links. Rows are indexed by parent in a multimap and walked recursively from the root id
 * 0, with a set of walked ids that stops cycles.
 */
#include "main/core/statistics/statisticsunits.h"

#include "platform/store/database.h"

#include <algorithm>
#include <map>
#include <set>

namespace klv::statistics {

namespace {

constexpr const char* kCurrentVersion = "3000-01-01";

// The first two columns of each row become code and name, read as text.
std::vector<StatUnit> readUnits(Database& site, const std::string& table, const std::string& sql,
                                const Params& params = {})
{
    std::vector<StatUnit> out;
    if (!site.tableExists(table))
        return out;
    Statement st = site.prepare(sql);
    st.bindAll(params);
    while (st.next())
        out.push_back({st.field(0).text(), st.field(1).text()});
    return out;
}

struct GroupRow {
    int id;
    int parent;
    std::string name;
};

// Attaches the rows whose parent is node.id. A child is expanded only the first time its id enters
// walked, so a group met again is listed without children. The rows arrive in name order, and the
// stable sort keeps that order for equal names.
void fillChildren(TrunkGroupNode& node, const std::multimap<int, const GroupRow*>& byParent, std::set<int>& walked)
{
    const auto [from, to] = byParent.equal_range(node.id);
    for (auto it = from; it != to; ++it) {
        const GroupRow& row = *it->second;
        TrunkGroupNode child{row.id, row.name, row.parent, {}};
        if (walked.insert(row.id).second)
            fillChildren(child, byParent, walked);
        node.children.push_back(std::move(child));
    }
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const TrunkGroupNode& a, const TrunkGroupNode& b) { return a.name < b.name; });
}

}  // namespace

// Kinds 1 and 2 give trunk ports, and 3, 7 and 9 give extensions, both limited to rows whose VALID
// equals kCurrentVersion. Cost centres have no such filter.
std::vector<StatUnit> loadStatUnits(Database& site, int kind)
{
    switch (kind) {
    case kCoIncoming:
    case kCoOutgoing:
        return readUnits(site, "pabx4.dbf",
                         R"(SELECT "Port", "Telszam" FROM "pabx4.dbf" WHERE "VALID" = :val ORDER BY "Port")",
                         {{"val", kCurrentVersion}});
    case kExtOutgoing:
    case kExtIncoming:
    case kExtAnswer:
        return readUnits(site, "mellek.dbf",
                         R"(SELECT "MELLEK", "NEV" FROM "mellek.dbf" WHERE "VALID" = :val ORDER BY "MELLEK")",
                         {{"val", kCurrentVersion}});
    case kCostCentres:
        return readUnits(site, "csoport.dbf", R"(SELECT "KOD", "NEV" FROM "csoport.dbf" ORDER BY "NEV")");
    default:
        return {};
    }
}

std::vector<StatUnit> trunkGroupPorts(Database& site, int groupId)
{
    return readUnits(
        site, "pabx4.dbf",
        R"(SELECT "Port", "Telszam" FROM "pabx4.dbf" WHERE "VALID" = :val AND "GRP" = :grp ORDER BY "Port")",
        {{"val", kCurrentVersion}, {"grp", groupId}});
}

// For example, "123" with Contains gives "%123%". Exact, and any value outside the cases, returns
// the number unchanged.
std::string callPattern(const std::string& number, PatternMatch match)
{
    switch (match) {
    case PatternMatch::StartsWith:
        return number + "%";
    case PatternMatch::Contains:
        return "%" + number + "%";
    case PatternMatch::EndsWith:
        return "%" + number;
    case PatternMatch::Exact:
        break;
    }
    return number;
}

// Only one "%" is removed at each end, so "%%1" gives "%1" and "%123%" gives "123".
std::string patternCore(const std::string& pattern)
{
    std::string core = pattern;
    if (!core.empty() && core.front() == '%')
        core.erase(0, 1);
    if (!core.empty() && core.back() == '%')
        core.pop_back();
    return core;
}

std::vector<TrunkGroupNode> loadTrunkGroupTree(Database& site)
{
    std::vector<TrunkGroupNode> top;
    if (!site.tableExists("cogrp.db"))
        return top;
    std::vector<GroupRow> rows;
    Statement st = site.prepare(R"(SELECT "id", "parent", "name" FROM "cogrp.db" ORDER BY "name")");
    while (st.next())
        rows.push_back(
            {static_cast<int>(st.field(0).integer()), static_cast<int>(st.field(1).integer()), st.field(2).text()});
    std::multimap<int, const GroupRow*> byParent;
    for (const GroupRow& r : rows)
        if (r.id != r.parent)  // a group naming itself as parent is nobody's child
            byParent.emplace(r.parent, &r);
    TrunkGroupNode root{0, {}, 0, {}};
    // Seeding 0 means a row with id 0 under another group is listed but never expands into the
    // whole tree again.
    std::set<int> walked{0};
    fillChildren(root, byParent, walked);
    return std::move(root.children);
}

}  // namespace klv::statistics
