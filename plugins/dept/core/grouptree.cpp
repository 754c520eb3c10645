/*
 * Builds the in-memory tree of csoport.dbf groups with their unit counts, sorts and searches it,
 * and makes structural changes to the table. buildGroupTree reads every row in table order and
 * counts the current units of one kind; TreeBuilder then hangs the rows under the top-level rows.
 * refreshCounts and sortGroupTree change that tree in place. isAtOrBelow walks the stored Parent
 * chain and guards moveGroup and deleteGroup against circles. Codes and parents are trimmed when
 * read, so padded values match.
 */
#include "plugins/dept/core/grouptree.h"

#include "platform/rules/unitversion.h"
#include "platform/store/database.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <set>

namespace klv::dept {

namespace {

// One csoport.dbf row as read. seq is its position in table order, which decides ties when
// sorting.
struct GroupRow {
    std::string kod;
    std::string parent;
    std::string nev;
    bool aktiv = true;
    int seq = 0;
};

std::vector<GroupRow> readGroups(Database& site)
{
    std::vector<GroupRow> rows;
    Statement st = site.prepare(R"(SELECT "Kod", "Parent", "Nev", "Aktiv" FROM "csoport.dbf" ORDER BY rowid)");
    while (st.next()) {
        GroupRow r;
        r.kod = trimBlanks(st.field(0).text());
        r.parent = trimBlanks(st.field(1).text());
        r.nev = st.field(2).text();
        // A null Aktiv counts as active.
        r.aktiv = st.field(3).isNull() || st.field(3).boolean();
        r.seq = static_cast<int>(rows.size());
        rows.push_back(std::move(r));
    }
    return rows;
}

GroupNode nodeOf(const GroupRow& r, const std::map<std::string, int>& counts)
{
    GroupNode n;
    n.kod = r.kod;
    n.parent = r.parent;
    n.nev = r.nev;
    n.aktiv = r.aktiv;
    n.seq = r.seq;
    // A group with no units of the kind gets count 0.
    const auto c = counts.find(r.kod);
    n.count = c == counts.end() ? 0 : c->second;
    return n;
}

class TreeBuilder {
public:
    TreeBuilder(const std::vector<GroupRow>& rows, const std::map<std::string, int>& counts)
        : rows_(rows), counts_(counts)
    {
    }

    // Only rows whose Parent is the root mark start the tree. A top row whose code equals its
    // parent gets no children.
    GroupTree build()
    {
        GroupTree top;
        for (const GroupRow& r : rows_)
            if (r.parent == kRootMark)
                top.push_back(nodeOf(r, counts_));
        for (GroupNode& n : top)
            if (n.kod != n.parent)
                addChildren(n);
        return top;
    }

private:
    // Children of a code are placed once only, and the root mark has none.
    void addChildren(GroupNode& node)
    {
        if (node.kod == kRootMark || !placed_.insert(node.kod).second)
            return;
        for (const GroupRow& r : rows_) {
            // The default group (blank code) takes the rows with a blank Parent, but not
            // blank-coded rows, so it never lists itself or another default row. Every other group
            // takes the rows whose Parent equals its code.
            const bool child = node.kod.empty() ? r.parent.empty() && !r.kod.empty() : r.parent == node.kod;
            if (child)
                node.children.push_back(nodeOf(r, counts_));
        }
        // A child whose code equals its parent stays childless. Other children descend
        // recursively, and placed_ bounds the depth.
        for (GroupNode& c : node.children)
            if (c.kod != c.parent)
                addChildren(c);
    }

    // These are references, so the builder must not outlive the rows and counts. buildGroupTree
    // keeps both alive for the whole build.
    const std::vector<GroupRow>& rows_;
    const std::map<std::string, int>& counts_;
    std::set<std::string> placed_;
};

// Replaces every count from the map, with 0 for a code the map lacks. A group whose last unit left
// therefore drops to 0.
void setCounts(GroupTree& nodes, const std::map<std::string, int>& counts)
{
    for (GroupNode& n : nodes) {
        const auto c = counts.find(n.kod);
        n.count = c == counts.end() ? 0 : c->second;
        setCounts(n.children, counts);
    }
}

int compareNoCase(const std::string& a, const std::string& b)
{
    // Compares through QString, so case folding follows Qt's rules, including letters beyond
    // ASCII.
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}

void sortNodes(GroupTree& nodes, const std::function<int(const GroupNode&, const GroupNode&)>& cmp)
{
    std::stable_sort(nodes.begin(), nodes.end(), [&](const GroupNode& a, const GroupNode& b) {
        const int c = cmp(a, b);
        // Ties fall back to seq even in a reversed sort, because sign flips only cmp. Equal names
        // therefore keep their table order.
        return c != 0 ? c < 0 : a.seq < b.seq;
    });
    // Each sibling list is sorted on its own, so nodes never change parents.
    for (GroupNode& n : nodes)
        sortNodes(n.children, cmp);
}

GroupNode* findFromBack(GroupTree& nodes, const std::string& kod)
{
    // Children are searched before their node, and siblings from the last one back. This returns
    // the occurrence that comes last in pre-order when a code appears more than once, so a
    // descendant wins over its ancestor.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (GroupNode* inner = findFromBack(it->children, kod))
            return inner;
        if (it->kod == kod)
            return &*it;
    }
    return nullptr;
}

std::optional<std::string> storedParent(Database& site, const std::string& kod)
{
    Statement st = site.prepare(R"(SELECT "Parent" FROM "csoport.dbf" WHERE "Kod" = :kod ORDER BY rowid LIMIT 1)");
    st.bind("kod", kod);
    if (!st.next())
        return std::nullopt;
    // Trimmed like the values readGroups reads, so comparisons with tree codes match.
    return std::string(trimBlanks(st.field(0).text()));
}

}  // namespace

std::map<std::string, int> unitCounts(Database& site, UnitKind kind)
{
    const UnitKindInfo& k = kindInfo(kind);
    std::map<std::string, int> counts;
    // When the kind's table is missing there are no counts, so every node shows 0.
    if (!site.tableExists(k.table))
        return counts;
    const std::string group = quoteIdent(k.groupField);
    Statement st = site.prepare("SELECT " + group + ", COUNT(*) FROM " + quoteIdent(k.table) + " WHERE "
                                + currentVersionSql("\"Valid\"") + " GROUP BY " + group);
    while (st.next())
        counts[std::string(trimBlanks(st.field(0).text()))] += static_cast<int>(st.field(1).integer());
    return counts;
}

GroupTree buildGroupTree(Database& site, UnitKind kind)
{
    const std::vector<GroupRow> rows = readGroups(site);
    const std::map<std::string, int> counts = unitCounts(site, kind);
    return TreeBuilder(rows, counts).build();
}

void refreshCounts(Database& site, GroupTree& tree, UnitKind kind) { setCounts(tree, unitCounts(site, kind)); }

void sortGroupTree(GroupTree& tree, GroupSort sort, bool reverse)
{
    // With None every pair compares equal, so table order remains and reverse has no effect.
    const int sign = reverse && sort != GroupSort::None ? -1 : 1;
    sortNodes(tree, [&](const GroupNode& a, const GroupNode& b) {
        switch (sort) {
        case GroupSort::ByName:
            return sign * compareNoCase(a.nev, b.nev);
        case GroupSort::ByCode:
            return sign * compareNoCase(a.kod, b.kod);
        case GroupSort::None:
            break;
        }
        return 0;
    });
}

GroupNode* findGroup(GroupTree& tree, const std::string& kod) { return findFromBack(tree, kod); }

bool hasDefaultGroup(Database& site)
{
    Statement st = site.prepare("SELECT COUNT(*) FROM \"csoport.dbf\" WHERE " + blankSql("\"Kod\""));
    return st.next() && st.field(0).integer() > 0;
}

void insertDefaultGroup(Database& site, const std::string& siteName)
{
    site.execute(R"(INSERT INTO "csoport.dbf" ("Nev", "Parent", "Fizmod", "N_lim_min", "N_lim_max", "H_lim_min",
                    "H_lim_max", "Aktiv") VALUES (:nev, :parent, 'K', 0, 0, 0, 0, 1))",
                 {{"nev", siteName}, {"parent", kRootMark}});
}

bool ensureDefaultGroup(Database& site, const std::string& siteName)
{
    // When no blank-coded row exists, one is inserted and no other row changes.
    if (!hasDefaultGroup(site)) {
        insertDefaultGroup(site, siteName);
        return true;
    }
    // Otherwise every blank-coded row, and every row that names itself as parent, gets a NULL Kod
    // and the root mark as Parent. A row with Kod "X" and Parent "X" becomes another top-level
    // default row.
    site.execute("UPDATE \"csoport.dbf\" SET \"Parent\" = :mark, \"Kod\" = NULL WHERE " + blankSql("\"Kod\"")
                     + " OR \"Kod\" = \"Parent\"",
                 {{"mark", kRootMark}});
    return false;
}

bool isAtOrBelow(Database& site, const std::string& candidate, const std::string& kod)
{
    // seen ends the walk on a circle in the stored rows. For candidate C with C→D→C and kod E, it
    // returns false after visiting C and D.
    std::set<std::string> seen;
    std::string current = candidate;
    while (true) {
        // This test comes first, so a candidate equal to kod gives true. The default group is
        // found when a chain reaches a blank Parent: candidate "B" with Parent "" makes current
        // "", which equals kod "".
        if (current == kod)
            return true;
        if (current.empty() || current == kRootMark || !seen.insert(current).second)
            return false;
        const auto parent = storedParent(site, current);
        // A missing row or a top-level row ends the chain without meeting kod.
        if (!parent || *parent == kRootMark)
            return false;
        current = *parent;
    }
}

void moveUnits(Database& site, UnitKind kind, const std::vector<std::string>& keys, const std::string& kod)
{
    const UnitKindInfo& k = kindInfo(kind);
    Transaction tx(site);
    // One prepared statement is rebound for each key. Every row with the key changes group, every
    // version included.
    Statement st = site.prepare("UPDATE " + quoteIdent(k.table) + " SET " + quoteIdent(k.groupField) + " = :kod WHERE "
                                + quoteIdent(k.keyField) + " = :unit");
    for (const std::string& key : keys) {
        st.bind("kod", kod).bind("unit", key);
        st.run();
    }
    tx.commit();
}

GroupMove moveGroup(Database& site, const std::string& kod, const std::string& newParent)
{
    // The default group never moves. A blank newParent is allowed, because isAtOrBelow("", kod) is
    // false for any non-blank kod.
    if (kod.empty() || kod == kRootMark || newParent == kRootMark || isAtOrBelow(site, newParent, kod))
        return GroupMove::Refused;
    // Every row with the code changes, not only the first.
    site.execute(R"(UPDATE "csoport.dbf" SET "Parent" = :parent WHERE "Kod" = :kod)",
                 {{"parent", newParent}, {"kod", kod}});
    return GroupMove::Moved;
}

bool deleteGroup(Database& site, const std::string& kod)
{
    if (kod.empty())
        return false;
    Transaction tx(site);
    // A missing row gives "", so the heir is the default group.
    std::string heir = storedParent(site, kod).value_or("");
    // A top group hands its units and subgroups to the default group: the root mark is no group.
    if (heir == kRootMark)
        heir.clear();
    // A parent that lies below the group (rows naming each other) would close a circle.
    if (!heir.empty() && isAtOrBelow(site, heir, kod))
        heir.clear();
    // Each kind whose table exists is relinked. The filter is the group field alone, so every
    // version of a unit moves.
    for (UnitKind kind : {UnitKind::Extensions, UnitKind::Pins, UnitKind::Trunks}) {
        const UnitKindInfo& k = kindInfo(kind);
        if (!site.tableExists(k.table))
            continue;
        site.execute("UPDATE " + quoteIdent(k.table) + " SET " + quoteIdent(k.groupField) + " = :heir WHERE "
                         + quoteIdent(k.groupField) + " = :kod",
                     {{"heir", heir}, {"kod", kod}});
    }
    // Subgroups are relinked before the group's rows are deleted, and every row with the code is
    // deleted.
    site.execute(R"(UPDATE "csoport.dbf" SET "Parent" = :heir WHERE "Parent" = :kod)", {{"heir", heir}, {"kod", kod}});
    site.execute(R"(DELETE FROM "csoport.dbf" WHERE "Kod" = :kod)", {{"kod", kod}});
    tx.commit();
    return true;
}

}  // namespace klv::dept
