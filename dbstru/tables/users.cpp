// Users and their passwords (ppp.db), level descriptions (dscr.db) and the event log (log.db).

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/rebuild.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/tables/tables.h"
#include "platform/security/password.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

namespace {

const std::string kPassType = "CHAR(" + std::to_string(kPasswordColumnWidth) + ")";

// The oldest layout kept passwords in clear text in Q1: each becomes its salted digest.
void hashClearPasswords(CheckContext& c)
{
    std::vector<std::pair<int64_t, std::string>> rows;
    {
        Statement st = c.db.prepare("SELECT rowid, \"Q1\" FROM " + c.quotedTable());
        while (st.next())
            rows.emplace_back(st.field(0).integer(), st.field(1).text());
    }
    Statement set = c.db.prepare("UPDATE " + c.quotedTable() + " SET \"PASS\" = :pass WHERE rowid = :row");
    for (const auto& [row, clear] : rows) {
        set.bind("pass", hashPassword(clear)).bind("row", row);
        set.run();
    }
}

bool passwordColumnTooNarrow(CheckContext& c)
{
    for (const auto& col : c.db.columns(c.table))
        if (equalsNoCase(col.name, "PASS"))
            return col.width < kPasswordColumnWidth;
    return false;
}

// A PASS column made for bare 32-digit digests gets room for the salted form.
void widenPasswordColumn(CheckContext& c)
{
    std::vector<ColumnDef> cols = currentColumns(c.db, c.table);
    for (auto& col : cols)
        if (equalsNoCase(col.name, "PASS"))
            col.type = kPassType;
    std::vector<std::string> key;
    for (const auto& col : c.db.columns(c.table))
        if (col.primaryKey)
            key.push_back(col.name);
    rebuildTable(c.db, c.table, cols, key);
}

std::vector<std::pair<int64_t, std::string>> bareDigests(CheckContext& c)
{
    std::vector<std::pair<int64_t, std::string>> out;
    if (!c.db.hasColumn(c.table, "PASS"))
        return out;
    Statement st = c.db.prepare("SELECT rowid, \"PASS\" FROM " + c.quotedTable() + " WHERE \"PASS\" IS NOT NULL");
    while (st.next()) {
        std::string stored = st.field(1).text();
        if (!isSaltedPassword(stored))
            out.emplace_back(st.field(0).integer(), std::move(stored));
    }
    return out;
}

// Bare MD5 digests are salted in place; the passwords themselves are not needed for it.
void wrapBareDigests(CheckContext& c)
{
    Statement set = c.db.prepare("UPDATE " + c.quotedTable() + " SET \"PASS\" = :pass WHERE rowid = :row");
    for (const auto& [row, digest] : bareDigests(c)) {
        set.bind("pass", wrapLegacyMd5(digest)).bind("row", row);
        set.run();
    }
}

const TableDef& pppDef()
{
    static const TableDef def{
        .columns = {{"Q2", "INTEGER"}, {"Q3", "CHAR(40)"}, {"PASS", kPassType}},
        .upgrades =
            {
                {.column = "Q1",
                 .whenPresent = true,
                 .add = {{"PASS", kPassType}},
                 .run = hashClearPasswords,
                 .drop = {"Q1"}},
                {.due = passwordColumnTooNarrow, .run = widenPasswordColumn},
            },
        .customUpkeep = {{.due = [](CheckContext& c) { return !bareDigests(c).empty(); }, .run = wrapBareDigests}},
    };
    return def;
}

const TableDef& dscrDef()
{
    static const TableDef def{
        .columns = {{"Id", "INTEGER"}, {"Ds", "CHAR(255)"}},
        .seed =
            [](CheckContext&) {
                std::vector<SeedRow> rows;
                for (int level = 1; level <= 10; ++level)
                    rows.push_back({{"Id", level}, {"Ds", Value()}});
                return rows;
            },
        .upgrades = {{.column = "No",
                      .whenPresent = true,
                      .add = {{"Id", "SMALLINT"}},
                      .sql = {"UPDATE {T} SET \"Id\" = \"No\""},
                      .drop = {"No"}}},
    };
    return def;
}

// The oldest event log kept date and time apart, with the user in Nev and the text in Event.
void joinLogColumns(CheckContext& c)
{
    struct Row {
        int64_t rowid;
        Value dt, usr, evt;
    };
    std::vector<Row> rows;
    {
        Statement st = c.db.prepare("SELECT rowid AS klv_row, * FROM " + c.quotedTable());
        while (st.next()) {
            Row r{st["klv_row"].integer(), Value(), st["Nev"].value(), st["Event"].value()};
            if (const auto d = st["Datum"].date())
                r.dt = DateTime{*d, st["Ido"].time().value_or(Time{})};
            rows.push_back(std::move(r));
        }
    }
    Statement set = c.db.prepare("UPDATE " + c.quotedTable()
                                 + " SET \"DT\" = :dt, \"USR\" = :usr, \"EVT\" = :evt WHERE rowid = :row");
    for (const Row& r : rows) {
        set.bind("dt", r.dt).bind("usr", r.usr).bind("evt", r.evt).bind("row", r.rowid);
        set.run();
    }
}

const TableDef& logDef()
{
    static const TableDef def{
        .columns = {{"DT", "TIMESTAMP"}, {"USR", "CHAR(40)"}, {"EVT", "CHAR(250)"}},
        .upgrades = {{.column = "Datum",
                      .whenPresent = true,
                      .add = {{"DT", "TIMESTAMP"}, {"USR", "CHAR(40)"}, {"EVT", "CHAR(250)"}},
                      .run = joinLogColumns,
                      .drop = {"Nev", "Datum", "Ido", "Event"}}},
    };
    return def;
}

}  // namespace

void chkPppdscr(const std::string& path)
{
    // One handler for the users' table and the upkeep of dscr.db; only creating dscr.db has a
    // prefix of its own. A failure with ppp.db leaves dscr.db for the next call.
    guarded("ppp.db: ", [&] {
        Database db(path);
        const CheckArgs args{.path = path};
        checkTable(db, "ppp.db", pppDef(), args);
        if (!db.tableExists("dscr.db"))
            guarded("dscr.db: ", [&] { createTable(db, "dscr.db", dscrDef(), args); });
        else
            updateTable(db, "dscr.db", dscrDef(), args);
    });
}

void chkLogdb(const std::string& path) { checkOne("Log.db: ", path, "log.db", logDef()); }

}  // namespace klv::dbstru
