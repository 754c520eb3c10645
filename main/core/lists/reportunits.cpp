/*
 * Reads the report units of a site: ports, extensions, cost centres, accounts and PIN codes. Also
 * narrows them to a node, walks cost-centre subtrees, and makes their display texts and list file
 * names.
 */
#include "main/core/lists/reportunits.h"

#include "common/clock.h"
#include "common/trimtext.h"
#include "platform/store/database.h"
#include "platform/store/textclean.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace klv::lists {

namespace {

// The array is indexed by the UnitKind value, so its order must follow the enum. Each query yields
// code, name, parent and node, with NULL or -1 where a table has none.
constexpr const char* kUnitQueries[] = {
    "SELECT Port, Telszam, NULL, -1 FROM \"PABX4.DBF\" WHERE Valid = '3000-01-01' ORDER BY rowid",
    "SELECT Mellek, Nev, NULL, Nod FROM \"mellek.dbf\" WHERE Valid = '3000-01-01' ORDER BY Mellek, rowid",
    "SELECT Kod, Nev, Parent, -1 FROM \"CSOPORT.DBF\" ORDER BY rowid",
    "SELECT Kod, Nev, NULL, -1 FROM \"account.dbf\" ORDER BY rowid",
    "SELECT Kod, Nev, NULL, Nod FROM \"pinkod.dbf\" WHERE Valid = '3000-01-01' ORDER BY Kod, rowid",
};

// Walks the tree depth first, each child followed by its own descendants. Children are read fully
// before recursing, so no statement stays open during the recursion.
void collectChildren(Database& site, const std::string& code, std::vector<std::string>& out,
                     std::set<std::string>& seen)
{
    std::vector<std::string> children;
    {
        Statement q =
            site.prepare(code.empty() ? "SELECT Kod FROM \"CSOPORT.DBF\" WHERE Parent IS NULL ORDER BY rowid"
                                      : "SELECT Kod FROM \"CSOPORT.DBF\" WHERE Parent = :code ORDER BY rowid");
        if (!code.empty())
            q.bind("code", code);
        while (q.next())
            children.push_back(q.field(0).text());
    }
    for (const std::string& child : children) {
        // A tree edited into a circle would never end; each centre is taken once.
        if (!seen.insert(child).second)
            continue;
        out.push_back(child);
        collectChildren(site, child, out, seen);
    }
}

}  // namespace

std::vector<ReportUnit> siteUnits(Database& site, UnitKind kind)
{
    std::vector<ReportUnit> out;
    Statement q = site.prepare(kUnitQueries[static_cast<int>(kind)]);
    while (q.next()) {
        ReportUnit u;
        u.code = q.field(0).text();
        u.name = q.field(1).text();
        u.parent = q.field(2).text();
        // Only extensions and PIN codes carry a node; a NULL node reads as -1.
        u.node = kind == UnitKind::Extension || kind == UnitKind::Pin ? static_cast<int>(q.field(3).integer(-1)) : -1;
        out.push_back(std::move(u));
    }
    return out;
}

// Node -1 takes every unit, and a unit with node -1 suits any node. Codes already chosen, or met
// earlier in the pool, are skipped.
std::vector<ReportUnit> unitsForNode(const std::vector<ReportUnit>& pool, int node,
                                     const std::vector<ReportUnit>& chosen)
{
    // A code listed twice would list and total its calls twice.
    std::set<std::string> taken;
    for (const ReportUnit& u : chosen)
        taken.insert(u.code);
    std::vector<ReportUnit> out;
    for (const ReportUnit& u : pool)
        if ((node == -1 || u.node == -1 || u.node == node) && taken.insert(u.code).second)
            out.push_back(u);
    return out;
}

std::string maskedPinCode(std::string_view code)
{
    size_t characters = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a
    // four-character code gives four stars, capped at 12.
    for (const char c : code)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++characters;
    return std::string(std::min<size_t>(characters, 12), '*');
}

std::string unitText(const ReportUnit& unit, UnitKind kind, bool withSubGroups, bool pinMask)
{
    // A masked PIN shows only its name; "+++" marks a cost centre listed with its sub-groups.
    if (kind == UnitKind::Pin && pinMask)
        return Trim(unit.name);
    if (kind == UnitKind::CostCentre && withSubGroups)
        return Trim("[" + unit.code + "] +++ " + unit.name);
    return Trim("[" + unit.code + "] " + unit.name);
}

std::string sanitizeFileName(std::string name)
{
    for (char& c : name) {
        if (c == ' ')
            c = '_';
        else if (std::string_view("\"*+,./:;<=>?\\").find(c) != std::string_view::npos)
            c = '#';
    }
    return name;
}

std::string listTimestamp()
{
    const DateTime now = Clock::now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d%02d%02d", now.date.year, now.date.month, now.date.day,
                  now.time.hour(), now.time.minute(), now.time.second());
    return text;
}

std::string listFileName(const ReportUnit& unit, UnitKind kind, bool withSubGroups, const std::string& timestamp)
{
    std::string name;
    // PIN code lists never put the code itself into the file name.
    if (kind == UnitKind::Pin)
        name = "[*code*]" + Trim(unit.name) + "_";
    else if (kind == UnitKind::CostCentre && withSubGroups)
        name = "[" + unit.code + "]x_" + unit.name + "_";
    else
        name = "[" + Trim(unit.code) + "]_" + Trim(unit.name) + "_";
    return sanitizeFileName(name + timestamp);
}

std::vector<std::string> subDepartments(Database& site, const std::string& code)
{
    std::vector<std::string> out;
    // The starting code is seeded as seen, so it never appears among its own sub-departments, even
    // in a circular tree.
    std::set<std::string> seen{code};
    collectChildren(site, code, out, seen);
    return out;
}

void sortUnits(std::vector<ReportUnit>& units, bool byCode)
{
    // A stable sort keeps the query order among units with equal keys.
    std::stable_sort(units.begin(), units.end(), [byCode](const ReportUnit& a, const ReportUnit& b) {
        return byCode ? a.code < b.code : a.name < b.name;
    });
}

std::vector<ReportUnit> distinctUnits(const std::vector<ReportUnit>& units)
{
    std::vector<ReportUnit> out;
    std::set<std::string, std::less<>> codes;
    for (const ReportUnit& u : units)
        if (codes.emplace(cleanColumnText(u.code, 0)).second)
            out.push_back(u);
    return out;
}

}  // namespace klv::lists
