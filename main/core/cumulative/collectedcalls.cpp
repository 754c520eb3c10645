/*
 * Builds one SELECT over the request's call table from the request's conditions, using named
 * placeholders that are bound after the statement is prepared. next() copies the current row's
 * fields into members, for the accessors to read. The largest rowid is read once, so that
 * position() can be compared with it for progress.
 */
#include "main/core/cumulative/collectedcalls.h"

#include "platform/store/database.h"

namespace klv::cumulative {

namespace {

// "(:p0, :p1, ...)" with each value bound later under its name.
std::string parameterList(const std::string& prefix, size_t count)
{
    std::string out = "(";
    for (size_t i = 0; i < count; ++i)
        out += (i ? ", :" : ":") + prefix + std::to_string(i);
    return out + ")";
}

// Only calls on the ports of one of the groups.
std::string trunkGroupCondition(Database& site, const std::string& prefix, const std::vector<int>& groups)
{
    if (groups.empty())
        return {};
    // The whole WHERE then becomes false, so no call passes.
    if (!site.tableExists("PABX4.DBF"))
        return " AND 0";  // no port belongs to any group
    return " AND \"CO\" IN (SELECT \"Port\" FROM \"PABX4.DBF\" WHERE \"GRP\" IN " + parameterList(prefix, groups.size())
        + ")";
}

void bindList(Statement& st, const std::string& prefix, const std::vector<int>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        st.bind(prefix + std::to_string(i), values[i]);
}

}  // namespace

CollectedCalls::CollectedCalls(Database& site, const CumulativeRequest& request)
{
    const CallConditions& c = request.calls;
    std::string sql = "SELECT rowid, " + quoteIdent(unitCallColumn(request.kind))
        + ", \"DDATE\", \"DK\", \"OFFICIAL\", \"N_VAL\", \"DUR\" FROM " + quoteIdent(request.callTable) + " WHERE 1";
    if (c.chargeAbove)
        sql += " AND \"N_VAL\" > :chargeAbove";
    std::string kinds;
    for (auto [on, letter] : {std::pair{c.official, "'H'"}, std::pair{c.priv, "'M'"}, std::pair{c.unknown, "'I'"}})
        if (on)
            kinds += (kinds.empty() ? "" : ", ") + std::string(letter);
    // None of the three kinds passes no call at all.
    sql += " AND \"OFFICIAL\" IN (" + (kinds.empty() ? std::string("''") : kinds) + ")";
    if (!c.withPin)
        sql += " AND \"PIN\" IS NULL";
    if (!c.withAccount)
        sql += " AND \"ACC\" IS NULL";
    sql += trunkGroupCondition(site, "pg", c.profileTrunkGroups);
    sql += trunkGroupCondition(site, "cg", c.chosenTrunkGroups);
    // With a node list, calls without a node always pass; an empty list passes only those. NOD is
    // cast to an integer so that it can be compared with the bound int values.
    if (c.nodes) {
        sql += " AND (\"NOD\" IS NULL";
        if (!c.nodes->empty())
            sql += " OR CAST(\"NOD\" AS INTEGER) IN " + parameterList("n", c.nodes->size());
        sql += ")";
    }

    st_ = site.prepare(sql);
    if (c.chargeAbove)
        st_.bind("chargeAbove", *c.chargeAbove);
    // Bound only when the port table exists, because trunkGroupCondition adds no placeholders
    // otherwise.
    if (site.tableExists("PABX4.DBF")) {
        bindList(st_, "pg", c.profileTrunkGroups);
        bindList(st_, "cg", c.chosenTrunkGroups);
    }
    if (c.nodes)
        bindList(st_, "n", *c.nodes);

    Statement last = site.prepare("SELECT MAX(rowid) FROM " + quoteIdent(request.callTable));
    // 0 when the statement yields no row.
    lastRowid_ = last.next() ? last.field(0).integer() : 0;
}

bool CollectedCalls::next()
{
    if (!st_.next())
        return false;
    rowid_ = st_.field(0).integer();
    unit_ = st_.field(1).text();
    date_ = st_.field(2).text();
    const std::string dk = st_.field(3).text();
    // An empty DK is passed to directionOf as a space.
    direction_ = directionOf(dk.empty() ? ' ' : dk[0]);
    // Only M counts as private; official and unknown calls do not.
    private_ = st_.field(4).text() == "M";
    charge_ = st_.field(5).real();
    seconds_ = st_.field(6).integer();
    return true;
}

}  // namespace klv::cumulative
