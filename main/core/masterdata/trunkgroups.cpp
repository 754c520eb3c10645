/*
 * Reads and writes the trunk-group table of a site folder and checks its parent links. Each
 * TrunkGroups method opens its own Database on the folder. The writing methods read the groups
 * inside their transaction, so the duplicate-id and cycle checks see the rows the write changes,
 * and a refusal throws before commit. wouldMakeCycle, groupsOnCycles and groupTree work on an
 * in-memory list, as readGroups gives it, through the id-to-parent map that parents builds.
 */
#include "main/core/masterdata/trunkgroups.h"

#include "main/core/masterdata/nextid.h"
#include "platform/rules/columnfit.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"

#include <algorithm>
#include <memory>
#include <set>

namespace klv {

namespace {

// For a duplicated id, emplace keeps the parent of the first row.
std::map<int, int> parents(const std::vector<TrunkGroup>& groups)
{
    std::map<int, int> out;
    for (const TrunkGroup& g : groups)
        out.emplace(g.id, g.parent);
    return out;
}

std::vector<TrunkGroup> readGroups(Database& db)
{
    Statement st = db.prepare(R"(SELECT * FROM "cogrp.db" ORDER BY "id")");
    std::vector<TrunkGroup> out;
    while (st.next()) {
        TrunkGroup g;
        g.id = static_cast<int>(st["id"].integer());
        g.parent = static_cast<int>(st["parent"].integer(-1));
        g.name = st["name"].text();
        g.package = static_cast<int>(st["id_szolg"].integer());
        g.tieLine = st["alv"].boolean();
        g.internal = st["belso"].boolean();
        g.dayMin = static_cast<int>(st["N_lim_min"].integer());
        g.dayMax = static_cast<int>(st["N_lim_max"].integer());
        g.monthMin = static_cast<int>(st["H_lim_min"].integer());
        g.monthMax = static_cast<int>(st["H_lim_max"].integer());
        g.prefix = st["prk"].text();
        out.push_back(std::move(g));
    }
    return out;
}

// The seen set is shared with groupTree across the whole forest. A group reached by a second path,
// or by a loop leading back, is left out instead of recursing for ever, and a self-parented child
// is skipped outright.
void addChildren(TrunkGroupNode& node, const std::multimap<int, const TrunkGroup*>& byParent, std::set<int>& seen)
{
    const auto [first, last] = byParent.equal_range(node.group.id);
    for (auto it = first; it != last; ++it) {
        const TrunkGroup& child = *it->second;
        if (child.id == node.group.id || !seen.insert(child.id).second)
            continue;
        TrunkGroupNode c{child, {}};
        addChildren(c, byParent, seen);
        node.children.push_back(std::move(c));
    }
}

}  // namespace

// Example: 1 is a top group, 2 is under 1 and 3 is under 2. Making 3 the parent of 1 walks 3, 2, 1
// and meets id 1, so the result is true. The walk ends false at -1 or at a parent id no group has.
// Meeting any id twice, even on a loop that doesn't pass through `id`, also returns true.
bool wouldMakeCycle(const std::vector<TrunkGroup>& groups, int id, int parent)
{
    const std::map<int, int> up = parents(groups);
    std::set<int> visited;
    for (int at = parent; at != -1;) {
        if (at == id || !visited.insert(at).second)
            return true;
        const auto it = up.find(at);
        if (it == up.end())
            return false;
        at = it->second;
    }
    return false;
}

std::vector<int> groupsOnCycles(const std::vector<TrunkGroup>& groups)
{
    const std::map<int, int> up = parents(groups);
    std::set<int> onCycle;
    for (const TrunkGroup& g : groups) {
        // Walking up from g meets g again exactly when g stands on a loop.
        std::set<int> visited{g.id};
        // The walk starts at g's parent, so a group whose parent is itself is found on the first
        // step. Breaking on a revisit covers a g that leads into a loop without being on it, e.g.
        // 4 under 2 where 2 and 3 point at each other.
        for (auto it = up.find(g.parent); it != up.end(); it = up.find(it->second)) {
            if (it->first == g.id) {
                onCycle.insert(g.id);
                break;
            }
            if (!visited.insert(it->first).second)
                break;
        }
    }
    return {onCycle.begin(), onCycle.end()};
}

std::vector<TrunkGroupNode> groupTree(const std::vector<TrunkGroup>& groups)
{
    // A multimap keeps entries with equal parents in insertion order, the order of `groups`, so
    // readGroups' id order gives children in id order.
    std::multimap<int, const TrunkGroup*> byParent;
    for (const TrunkGroup& g : groups)
        byParent.emplace(g.parent, &g);
    std::vector<TrunkGroupNode> tops;
    std::set<int> seen;
    // Only groups with parent -1 start a tree, so a group reachable only through a loop, or whose
    // parent doesn't exist, appears nowhere.
    const auto [first, last] = byParent.equal_range(-1);
    for (auto it = first; it != last; ++it) {
        if (!seen.insert(it->second->id).second)
            continue;
        TrunkGroupNode top{*it->second, {}};
        addChildren(top, byParent, seen);
        tops.push_back(std::move(top));
    }
    return tops;
}

std::vector<TrunkGroup> TrunkGroups::all() const
{
    Database db(folder_);
    return readGroups(db);
}

std::optional<TrunkGroup> TrunkGroups::byId(int id) const
{
    for (const TrunkGroup& g : all())
        if (g.id == id)
            return g;
    return std::nullopt;
}

bool TrunkGroups::ensureRoot(RightProof<rights::CoGroup>, const std::string& siteName, int package,
                             const std::string& prefix)
{
    Database db(folder_);
    Statement tops = db.prepare(R"(SELECT COUNT(*) FROM "cogrp.db" WHERE "parent" = -1)");
    // Any top group counts as an existing root, not only group 0. Otherwise group 0 is inserted
    // with parent -1, both flags off and all four limits 0.
    if (tops.next() && tops.field(0).integer() > 0)
        return false;
    db.execute(R"(INSERT INTO "cogrp.db" ("id", "parent", "name", "id_szolg", "alv", "belso", "N_lim_min", "N_lim_max",
                  "H_lim_min", "H_lim_max", "prk") VALUES (0, -1, :name, :szolg, 0, 0, 0, 0, 0, 0, :prk))",
               {{"name", siteName}, {"szolg", package}, {"prk", prefix}});
    return true;
}

std::map<int, int> TrunkGroups::portCounts() const
{
    Database db(folder_);
    // NULL and values below 1 fold into key 0, so GRP values 3, 3, NULL, 0 give {0: 2, 3: 2}.
    // There is no Valid filter, so every version row counts.
    Statement st = db.prepare(R"(SELECT CASE WHEN COALESCE("GRP", 0) < 1 THEN 0 ELSE CAST("GRP" AS INTEGER) END AS g,
                                 COUNT(*) FROM "pabx4.dbf" GROUP BY g)");
    std::map<int, int> out;
    while (st.next())
        out[static_cast<int>(st.field(0).integer())] = static_cast<int>(st.field(1).integer());
    return out;
}

int TrunkGroups::nextId() const
{
    Database db(folder_);
    return klv::nextId(db, kTrunkGroupTable, "id");
}

void TrunkGroups::save(RightProof<rights::CoGroup>, const TrunkGroup& g, bool isNew)
{
    Database db(folder_);
    Transaction tx(db);
    std::vector<TrunkGroup> groups = readGroups(db);
    // Only a new group's id is checked against the rows read; an update writes by the id it has.
    if (isNew && std::any_of(groups.begin(), groups.end(), [&](const TrunkGroup& other) { return other.id == g.id; }))
        throw Refused("@cIdExists", ": " + std::to_string(g.id));
    requireFits(db, kTrunkGroupTable, "name", g.name);
    requireFits(db, kTrunkGroupTable, "prk", g.prefix);
    // A top group (parent -1) needs no cycle check.
    if (g.parent != -1 && wouldMakeCycle(groups, g.id, g.parent))
        throw Refused("@cCycle");
    const Params p{{"id", g.id},         {"parent", g.parent},  {"name", g.name},   {"szolg", g.package},
                   {"alv", g.tieLine},   {"belso", g.internal}, {"nmin", g.dayMin}, {"nmax", g.dayMax},
                   {"hmin", g.monthMin}, {"hmax", g.monthMax},  {"prk", g.prefix}};
    if (isNew)
        db.execute(R"(INSERT INTO "cogrp.db" ("id", "parent", "name", "id_szolg", "alv", "belso", "N_lim_min",
                      "N_lim_max", "H_lim_min", "H_lim_max", "prk")
                      VALUES (:id, :parent, :name, :szolg, :alv, :belso, :nmin, :nmax, :hmin, :hmax, :prk))",
                   p);
    else
        db.execute(R"(UPDATE "cogrp.db" SET "parent" = :parent, "name" = :name, "id_szolg" = :szolg, "alv" = :alv,
                      "belso" = :belso, "N_lim_min" = :nmin, "N_lim_max" = :nmax, "H_lim_min" = :hmin,
                      "H_lim_max" = :hmax, "prk" = :prk WHERE "id" = :id)",
                   p);
    tx.commit();
}

void TrunkGroups::setParent(RightProof<rights::CoGroup>, int id, int parent)
{
    Database db(folder_);
    Transaction tx(db);
    if (parent != -1 && wouldMakeCycle(readGroups(db), id, parent))
        throw Refused("@cCycle");
    db.execute(R"(UPDATE "cogrp.db" SET "parent" = :parent WHERE "id" = :id)", {{"parent", parent}, {"id", id}});
    tx.commit();
}

void TrunkGroups::remove(RightProof<rights::CoGroup>, int id)
{
    Database db(folder_);
    Transaction tx(db);
    // A row whose parent is its own id isn't counted as a child, so a self-parented group can
    // still be removed.
    Statement children = db.prepare(R"(SELECT COUNT(*) FROM "cogrp.db" WHERE "parent" = :id AND "id" <> :id)");
    children.bind("id", id);
    // Group 0 owns the ports without a group, so an id of 0 or below counts ports whose GRP is
    // empty or below 1. That query has no parameter, which is why only a positive id is bound.
    Statement ports = db.prepare(id <= 0 ? R"(SELECT COUNT(*) FROM "pabx4.dbf" WHERE COALESCE("GRP", 0) < 1)"
                                         : R"(SELECT COUNT(*) FROM "pabx4.dbf" WHERE "GRP" = :id)");
    if (id > 0)
        ports.bind("id", id);
    if ((children.next() && children.field(0).integer() > 0) || (ports.next() && ports.field(0).integer() > 0))
        throw Refused("@cGroupInUse");
    db.execute(R"(DELETE FROM "cogrp.db" WHERE "id" = :id)", {{"id", id}});
    tx.commit();
}

void setTopGroupsLocalisation(RightProof<rights::Hon>, Database& site, int package, const std::string& prefix)
{
    // The prefix is checked before any row changes; every top group then gets the same package and
    // prefix.
    requireFits(site, kTrunkGroupTable, "prk", prefix);
    site.execute(R"(UPDATE "cogrp.db" SET "id_szolg" = :szolg, "prk" = :prk WHERE "parent" = -1)",
                 {{"szolg", package}, {"prk", prefix}});
}

void setSiteGroupPackage(Database& site, int package)
{
    site.execute(R"(UPDATE "cogrp.db" SET id_szolg = :szolg WHERE id = 0)", {{"szolg", package}});
}

ImportRowRule trunkGroupImportRule()
{
    // The shared_ptr makes every copy of the returned function share one ImportedNames. Each row's
    // id is therefore checked against all earlier rows of the import.
    return [ids = std::make_shared<ImportedNames>(Letters::Exact)](const ImportRow& imported) {
        ids->add(importedText(imported, "id"), "@cIdExists");
    };
}

void setSiteDefaultPackage(RightProof<rights::CoGroup>, const std::string& sharedDataPath, int sysId, int package)
{
    Database db(sharedDataPath);
    db.execute(R"(UPDATE "SYS.DBF" SET "DefSzolg" = :szolg WHERE "Sys_ID" = :id)", {{"szolg", package}, {"id", sysId}});
}

void refuseGroupCycles(Database& db)
{
    const std::vector<int> ids = groupsOnCycles(readGroups(db));
    if (ids.empty())
        return;
    std::string list;
    // The ids arrive sorted, so loops 2↔3 and 7→7 give the detail "2, 3, 7".
    for (int id : ids)
        list += (list.empty() ? "" : ", ") + std::to_string(id);
    throw Refused("@cCycle", list);
}

}  // namespace klv
