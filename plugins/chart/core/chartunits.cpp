/*
 * Builds the unit picker's tree and the chosen-unit table for occupancy charts. In Lines mode,
 * groups come from cogrp.db with a numeric ID and top parent -1, and the units are the trunk lines
 * of pabx4.dbf. In Extensions mode, groups come from csoport.dbf with a text KOD and top parent
 * '------', and the units are the extensions of mellek.dbf. Unit rows are versioned by VALID, and
 * every unit query keeps one version per unit for the day chartUnitsDay returns. groupUnitCodes
 * walks a subtree into a list of codes, which writeChartUnits then stores in tmpChart.db.
 */
#include "plugins/chart/core/chartunits.h"

#include "common/clock.h"
#include "platform/store/database.h"
#include "plugins/chart/core/chartquery.h"

#include <limits>
#include <optional>
#include <set>
#include <stdexcept>

namespace klv::chart {

namespace {

// A line group's id is a number; a code that is none matches no group.
std::optional<int64_t> groupId(const std::string& code)
{
    // stoll throws invalid_argument or out_of_range, both of them logic_errors, for text with no
    // number or one too large. The used check turns away trailing text, so 12a gives nothing and
    // 12 gives 12; leading spaces are skipped by stoll.
    try {
        size_t used = 0;
        const long long id = std::stoll(code, &used);
        return used == code.size() ? std::optional<int64_t>(id) : std::nullopt;
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

std::vector<UnitNode> subgroups(Database& db, UnitMode mode, const std::string& code)
{
    std::vector<UnitNode> out;
    if (mode == UnitMode::Lines) {
        const std::optional<int64_t> id = groupId(code);
        // A line-group code that is not a number has no subgroups.
        if (!id)
            return out;
        Statement q = db.prepare("SELECT \"ID\", \"PARENT\", \"NAME\" FROM \"cogrp.db\" WHERE \"PARENT\" = :code "
                                 "ORDER BY rowid");
        q.bind("code", *id);
        while (q.next())
            out.push_back(UnitNode{true, q.field(0).text(), q.field(1).text(), q.field(2).text()});
        return out;
    }
    // The store keeps an empty text as NULL.
    Statement q = db.prepare(code.empty() ? "SELECT \"KOD\", \"PARENT\", \"NEV\" FROM \"csoport.dbf\" WHERE \"PARENT\" "
                                            "IS NULL ORDER BY rowid"
                                          : "SELECT \"KOD\", \"PARENT\", \"NEV\" FROM \"csoport.dbf\" WHERE \"PARENT\" "
                                            "= :code ORDER BY rowid");
    // The IS NULL form has no :code parameter, so a value is bound only for a non-empty code.
    if (!code.empty())
        q.bind("code", code);
    while (q.next())
        out.push_back(UnitNode{true, q.field(0).text(), q.field(1).text(), q.field(2).text()});
    return out;
}

// The units of one group by their version valid on the day, each once (the version's own row:
// its name is the one shown).
Statement unitQuery(Database& db, UnitMode mode, const std::string& code, const Date& day)
{
    const bool lines = mode == UnitMode::Lines;
    const std::string table = lines ? "\"pabx4.dbf\"" : "\"mellek.dbf\"";
    const std::string key = lines ? "\"PORT\"" : "\"MELLEK\"";
    // The correlated subquery finds, for each unit key, the row with the earliest VALID on or
    // after the day, with rowid breaking ties. The outer row must be that very row, so each unit
    // appears once, with that version's name and group. Example: with versions valid to day 10 and
    // day 20 and a chosen day of 15, the day-20 row is chosen. A unit whose versions all end
    // before the day is left out.
    std::string sql = "SELECT U." + key + ", " + (lines ? "U.\"TELSZAM\"" : "U.\"NEV\"") + " FROM " + table
        + " AS U WHERE U.rowid = (SELECT V.rowid FROM " + table + " AS V WHERE V." + key + " = U." + key
        + " AND V.\"VALID\" >= :day ORDER BY V.\"VALID\", V.rowid LIMIT 1) AND ";
    if (lines)
        sql += "U.\"GRP\" = :code";
    else
        sql += code.empty() ? "U.\"CSOPORT\" IS NULL" : "U.\"CSOPORT\" = :code";
    Statement q = db.prepare(sql + " ORDER BY U.rowid");
    q.bind("day", day);
    // Only the Extensions query for the empty code lacks :code, so the parameter is checked before
    // binding.
    if (q.parameterIndex("code")) {
        if (lines)
            q.bind("code", groupId(code).value_or(std::numeric_limits<int64_t>::min()));
        else
            q.bind("code", code);
    }
    return q;
}

// Subgroups are walked before the group's own units are read, which gives the depth-first order.
// The entered set is shared across the whole walk.
void collectUnits(Database& db, UnitMode mode, const std::string& code, const Date& day, std::set<std::string>& entered,
                  std::vector<std::string>& out)
{
    // A corrupt tree may lead back to a group above: each group is entered once.
    if (!entered.insert(code).second)
        return;
    for (const UnitNode& sub : subgroups(db, mode, code))
        if (sub.code != code)
            collectUnits(db, mode, sub.code, day, entered, out);
    Statement q = unitQuery(db, mode, code, day);
    while (q.next())
        out.push_back(q.field(0).text());
}

}  // namespace

// Only groups with the top-parent marker are returned. Cost centres with a NULL parent are listed
// under the empty-code group by childNodes instead.
std::vector<UnitNode> topGroups(Database& db, UnitMode mode)
{
    std::vector<UnitNode> out;
    Statement q = db.prepare(mode == UnitMode::Lines
                                 ? "SELECT \"ID\", \"PARENT\", \"NAME\" FROM \"cogrp.db\" WHERE \"PARENT\" = -1 "
                                   "ORDER BY rowid"
                                 : "SELECT \"KOD\", \"PARENT\", \"NEV\" FROM \"csoport.dbf\" WHERE \"PARENT\" = "
                                   "'------' ORDER BY rowid");
    while (q.next())
        out.push_back(UnitNode{true, q.field(0).text(), q.field(1).text(), q.field(2).text()});
    return out;
}

// Reads VI from the first row of gyujto.db. A missing table, an empty table, or a NULL or invalid
// value falls back to today.
Date chartUnitsDay(Database& db)
{
    if (db.tableExists("gyujto.db")) {
        Statement q = db.prepare("SELECT \"VI\" FROM \"gyujto.db\" ORDER BY rowid LIMIT 1");
        if (q.next())
            if (const auto last = q.field(0).dateTime(); last && last->isValid())
                return last->date;
    }
    return Clock::today();
}

// Subgroup nodes come first, in the order subgroups() returns them. Unit nodes take the group's
// code as their parent.
std::vector<UnitNode> childNodes(Database& db, UnitMode mode, const std::string& code, const Date& day)
{
    std::vector<UnitNode> out = subgroups(db, mode, code);
    Statement q = unitQuery(db, mode, code, day);
    while (q.next())
        out.push_back(UnitNode{false, q.field(0).text(), code, codeAndName(q.field(0).text(), q.field(1).text())});
    return out;
}

std::vector<std::string> groupUnitCodes(Database& db, UnitMode mode, const std::string& code, const Date& day)
{
    std::set<std::string> entered;
    std::vector<std::string> out;
    collectUnits(db, mode, code, day, entered, out);
    return out;
}

void writeChartUnits(Database& db, const std::vector<std::string>& codes)
{
    // The old table is dropped and created again, so any earlier choice is gone. The drop, the
    // create and the inserts commit together.
    Transaction tx(db);
    db.dropTable("tmpChart.db");
    db.exec("CREATE TABLE \"tmpChart.db\" (\"UNIT\" CHAR(20))");
    Statement insert = db.prepare("INSERT INTO \"tmpChart.db\" (\"UNIT\") VALUES (:unit)");
    std::set<std::string> written;
    for (const std::string& code : codes) {
        // written keeps the first occurrence of each code and skips later ones, so codes keep the
        // order in which they first appear.
        if (!written.insert(code).second)
            continue;
        insert.bind("unit", code);
        insert.run();
    }
    tx.commit();
}

}  // namespace klv::chart
