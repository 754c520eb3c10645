/*
 * Builds and runs one SQL statement that sums the priced calls of gyujto.dbf per called number. It
 * joins the trunk group for the area prefix, the customer register for name and type, and, with
 * grouping, the cost-centre and unit names. statisticsSql assembles the text with orderClause's
 * ordering, and calledStatistics binds the excluded ports to the :x placeholders and reads each
 * result into a CalledStatRow. findNumber searches a result; trunkPorts lists the ports of
 * PABX4.DBF.
 */
#include "main/core/calledstats/calledstatistics.h"

#include "platform/store/database.h"

namespace klv::calledstats {

namespace {

// A dated master row joins in the version valid at the call's date only, so that a unit with
// several versions counts its calls once.
std::string validVersion(const std::string& alias, const std::string& table, const std::string& key,
                         const std::string& callKey)
{
    // The smallest VALID not before the call's date picks the version: with versions valid to 100
    // and 200, a call dated 150 joins the 200 one, and a call after every VALID joins none,
    // leaving NULL columns.
    return alias + "." + key + " = " + callKey + " AND " + alias + ".VALID = (SELECT MIN(V.VALID) FROM " + table
        + " AS V WHERE V." + key + " = " + callKey + " AND V.VALID >= G.DDATE)";
}

const char* sortColumn(SortKey key)
{
    switch (key) {
    case SortKey::Number:
        return "CALLED";
    case SortKey::Duration:
        return "DUR";
    case SortKey::Count:
        return "CNT";
    case SortKey::Value:
        return "N_VAL";
    case SortKey::None:
        break;
    }
    // None has no column; orderClause returns before asking.
    return "";
}

}  // namespace

std::string orderClause(const CalledStatsQuery& query)
{
    if (query.key == SortKey::None)
        return "";
    // Grouped rows sort by cost centre and unit first, which printLines needs; grouped Value
    // ascending gives "ORDER BY DEPT, EXT1, N_VAL".
    return std::string("ORDER BY ") + (query.grouped ? "DEPT, EXT1, " : "") + sortColumn(query.key)
        + (query.descending ? " DESC" : "");
}

std::string statisticsSql(const CalledStatsQuery& query)
{
    std::string unitColumn, unitJoin;
    if (query.grouped) {
        // Opening groups by the raw extension code; the others join the extension or PIN table at
        // the call's date and group by name.
        switch (query.units) {
        case Units::Opening:
            unitColumn = "G.EXT";
            break;
        case Units::ByExtension:
            unitColumn = "P.NEV";
            unitJoin = " LEFT JOIN \"mellek.dbf\" AS P ON " + validVersion("P", "\"mellek.dbf\"", "MELLEK", "G.EXT");
            break;
        case Units::ByPin:
            unitColumn = "P.NEV";
            unitJoin = " LEFT JOIN \"PINKOD.DBF\" AS P ON " + validVersion("P", "\"PINKOD.DBF\"", "KOD", "G.PIN");
            break;
        }
    }
    const std::string groups = "D.PRK, G.CALLED, A.TELSZAM, A.NEV, A.TIP";
    std::string sql = "SELECT ";
    if (query.grouped)
        sql += "B.NEV AS DEPT, " + unitColumn + " AS EXT1, ";
    sql += "D.PRK AS PRK, G.CALLED AS CALLED, SUM(G.DUR) AS DUR, COUNT(*) AS CNT, SUM(G.N_VAL) AS N_VAL, "
           "A.NEV AS MEGNEV, A.TIP AS TIPUS, A.TELSZAM AS SZAM"
           " FROM \"gyujto.dbf\" AS G"
           " LEFT JOIN \"PABX4.DBF\" AS C ON "
        + validVersion("C", "\"PABX4.DBF\"", "PORT", "G.CO")
        + " LEFT JOIN \"COGRP.DB\" AS D ON D.ID = C.GRP"
          // A number matches the register as it is, or with the trunk group's area prefix in
          // front, cut to the register's 16 characters. A register that holds both forms gives
          // the call one entry, the exact form first, so that the call counts once.
          " LEFT JOIN \"UGYFEL.DBF\" AS A ON A.rowid = COALESCE("
          "(SELECT U.rowid FROM \"UGYFEL.DBF\" AS U WHERE U.TELSZAM = G.CALLED ORDER BY U.rowid LIMIT 1), "
          "(SELECT U.rowid FROM \"UGYFEL.DBF\" AS U WHERE U.TELSZAM = substr(COALESCE(D.PRK, '') || G.CALLED, 1, 16)"
          " ORDER BY U.rowid LIMIT 1))";
    if (query.grouped)
        sql += " LEFT JOIN \"CSOPORT.DBF\" AS B ON G.EXTCLASS = B.KOD" + unitJoin;
    // Only calls with a positive value count.
    sql += " WHERE G.N_VAL > 0";
    if (!query.excludedPorts.empty()) {
        // A call without a trunk port is never one of the excluded ones.
        sql += " AND (G.CO IS NULL OR G.CO NOT IN (";
        // Two excluded ports give "(:x0, :x1)", the names calledStatistics binds in the same
        // order.
        for (size_t i = 0; i < query.excludedPorts.size(); ++i)
            sql += (i ? ", :x" : ":x") + std::to_string(i);
        sql += "))";
    }
    // With grouping, a number called from two units yields two rows.
    sql += " GROUP BY " + (query.grouped ? "B.NEV, " + unitColumn + ", " : std::string()) + groups;
    const std::string order = orderClause(query);
    if (!order.empty())
        sql += " " + order;
    return sql;
}

std::vector<CalledStatRow> calledStatistics(Database& site, const CalledStatsQuery& query)
{
    Statement q = site.prepare(statisticsSql(query));
    for (size_t i = 0; i < query.excludedPorts.size(); ++i)
        q.bind("x" + std::to_string(i), query.excludedPorts[i]);
    std::vector<CalledStatRow> rows;
    while (q.next()) {
        CalledStatRow r;
        r.dept = q["DEPT"].text();
        r.ext1 = q["EXT1"].text();
        r.prk = q["PRK"].text();
        r.called = q["CALLED"].text();
        // The summed duration arrives as a real and is truncated to whole seconds.
        r.dur = static_cast<int64_t>(q["DUR"].real());
        r.cnt = q["CNT"].integer();
        r.nVal = q["N_VAL"].real();
        r.megnev = q["MEGNEV"].text();
        // A NULL type, meaning the number is not registered, leaves tipus empty.
        if (!q["TIPUS"].isNull())
            r.tipus = q["TIPUS"].boolean();
        r.szam = q["SZAM"].text();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<size_t> findNumber(const std::vector<CalledStatRow>& rows, const std::string& begin)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].called.compare(0, begin.size(), begin) == 0)
            return i;
    return std::nullopt;
}

std::vector<TrunkPort> trunkPorts(Database& site)
{
    std::vector<TrunkPort> out;
    // One row per port, in port order, with TELSZAM read beside MAX(VALID).
    Statement q = site.prepare("SELECT PORT, TELSZAM, MAX(VALID) FROM \"PABX4.DBF\" GROUP BY PORT ORDER BY PORT");
    while (q.next())
        out.push_back({q.field(0).text(), q.field(1).text()});
    return out;
}

}  // namespace klv::calledstats
