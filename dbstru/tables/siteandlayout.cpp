// The site records (SYS.DBF) and the raw-record layouts of the exchange types (KOZPONT.DB).

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/rebuild.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/tables/tables.h"
#include "platform/notify/notifier.h"
#include "platform/text/ascii.h"

namespace klv::dbstru {

namespace {

// Sites older than their ids are numbered 0, 1, 2 ... in the order of their nodes.
void numberSites(CheckContext& c)
{
    // Row ids are gathered first and the select is closed before any update, so the table is not
    // changed while it is being read. Nod is CHAR(2), so the order is by text. For example, nodes
    // "2", "10", "2" in rows 1, 2, 3 sort as row 2, row 1, row 3 and get Sys_ID 0, 1 and 2; rowid
    // breaks ties between equal nodes.
    std::vector<int64_t> rows;
    {
        Statement st = c.db.prepare("SELECT rowid FROM " + c.quotedTable() + " ORDER BY \"Nod\", rowid");
        while (st.next())
            rows.push_back(st.field(0).integer());
    }
    // One statement is prepared and rebound for each row; the position i in the sorted list
    // becomes the id.
    Statement set = c.db.prepare("UPDATE " + c.quotedTable() + " SET \"Sys_ID\" = :id WHERE rowid = :row");
    for (size_t i = 0; i < rows.size(); ++i) {
        set.bind("id", static_cast<int64_t>(i)).bind("row", rows[i]);
        set.run();
    }
}

// Built once and kept for the run. The Sys_ID upgrade pairs the new column with numberSites, which
// numbers every row the table already holds.
const TableDef& sysDef()
{
    static const TableDef def{
        .columns = {{"SysName", "CHAR(20)"},
                    {"Dir", "CHAR(12)"},
                    {"Nod", "CHAR(2)"},
                    {"Telszam", "CHAR(30)"},
                    {"Tel2", "CHAR(30)"},
                    {"TIPUS", "CHAR(20)"},
                    {"ONLINE", "CHAR(1)"},
                    {"PRK", "CHAR(18)"},
                    {"CITY", "DECIMAL(11)"},
                    {"DefMelImpd", "DECIMAL(20,4)"},
                    {"DefMelFizm", "CHAR(1)"},
                    {"DefPinImpd", "DECIMAL(20,4)"},
                    {"DefPinFizm", "CHAR(1)"},
                    {"DefAccImpd", "DECIMAL(20,4)"},
                    {"DefAccFizm", "CHAR(1)"},
                    {"DefCoMint", "DECIMAL(11)"},
                    {"DefCoMaxt", "DECIMAL(11)"},
                    {"DefCoMod", "BOOLEAN"},
                    {"ROUTE", "CHAR(100)"},
                    {"Pinfigyel", "BOOLEAN"},
                    {"AccFigyel", "BOOLEAN"},
                    {"DefImpDij", "DECIMAL(20,4)"},
                    {"ExtWatch", "DECIMAL(6)"},
                    {"ImpMod", "BOOLEAN"},
                    {"V24", "DECIMAL(20,4)"},
                    {"ComPort", "CHAR(1)"},
                    {"ComSpeed", "CHAR(6)"},
                    {"Manualis", "BOOLEAN"},
                    {"DefKorz", "CHAR(2)"},
                    {"DLIDO", "DECIMAL(6)"},
                    {"DLNAP", "DECIMAL(6)"},
                    {"DLOLD", "DECIMAL(6)"},
                    {"DefCOElof", "DECIMAL(20,4)"},
                    {"DefMelElof", "DECIMAL(20,4)"},
                    {"DefCoLevon", "DECIMAL(11)"},
                    {"DefSzolg", "DECIMAL(6)"},
                    {"Sys_ID", "DECIMAL(11)"}},
        .upgrades = {{.column = "Sys_ID", .add = {{"Sys_ID", "DECIMAL(11)"}}, .run = numberSites}},
    };
    return def;
}

// KOZPONT.DB: the 57 fields in their order; older layouts hold the first 50, 53 or 55 of them.
const std::vector<ColumnDef>& kozpontColumns()
{
    // The order of the pushes is the field order, which rebuildKozpont relies on when it copies by
    // position. The counts land as the header says: Incom ends the first 5, the 26 SMALLINTs and
    // V24C make 32, and the three IDP/IDC pairs make 38. OFFCH is then the 50th field, KTGHL the
    // 53rd, CSEP the 55th and RINGS the 57th.
    static const std::vector<ColumnDef> cols = [] {
        std::vector<ColumnDef> c{{"Kozpont", "CHAR(20)"},
                                 {"Start", "BOOLEAN"},
                                 {"Dur", "CHAR(1)"},
                                 {"Mellnev", "BOOLEAN"},
                                 {"Incom", "CHAR(100)"}};
        // Appends each name as a SMALLINT column to c, which the lambda holds by reference.
        const auto smallints = [&c](std::initializer_list<const char*> names) {
            for (const char* n : names)
                c.push_back({n, "SMALLINT"});
        };
        smallints({"EXTP", "EXTL", "COP",  "COL",   "CALLP", "CALLL", "YYP",  "MOP",  "DAP",
                   "HOP",  "MIP",  "SEP",  "AMPMP", "DHOP",  "DMIP",  "DSEP", "IMPP", "IMPL",
                   "PINP", "PINL", "ACCP", "ACCL",  "TRFP",  "TRFL",  "INCP", "V24P"});
        c.push_back({"V24C", "CHAR(1)"});
        for (int i = 1; i <= 3; ++i) {
            c.push_back({"IDP" + std::to_string(i), "SMALLINT"});
            c.push_back({"IDC" + std::to_string(i), "CHAR(1)"});
        }
        smallints({"NODP", "NODL", "NevP", "NevL", "CALLIP", "CALLIL"});
        c.push_back({"HoTip", "BOOLEAN"});
        c.push_back({"ImpTip", "BOOLEAN"});
        smallints({"CALLDEL", "OFFIP"});
        c.push_back({"OFFIC", "CHAR(10)"});
        c.push_back({"OFFCH", "BOOLEAN"});
        smallints({"EXTIP", "KTGHP", "KTGHL"});
        c.push_back({"CSV", "BOOLEAN"});
        c.push_back({"CSEP", "CHAR(1)"});
        smallints({"RINGM", "RINGS"});
        return c;
    }();
    return cols;
}

bool kozpontNeedsRebuild(CheckContext& c)
{
    // A table of fewer than 53 columns, such as a 50-field layout, is rebuilt; the 53- and
    // 55-field layouts are left to the CSV and RINGS steps. Otherwise the first column named
    // Incom, letter case aside, decides: a width below 100, such as CHAR(80), asks for a rebuild.
    // With no Incom column at all, the answer is false.
    const auto cols = c.db.columns(c.table);
    if (cols.size() < 53)
        return true;
    for (const auto& col : cols)
        if (equalsNoCase(col.name, "Incom"))
            return col.width < 100;
    return false;
}

// An older or narrower layout: the rows move into the full layout by position; the old table
// stays as TEMP.DB.
void rebuildKozpont(CheckContext& c)
{
    // The old columns are read before the table is moved aside, because the new table then takes
    // the same name.
    const std::vector<ColumnDef> old = currentColumns(c.db, c.table);
    const std::vector<ColumnDef>& now = kozpontColumns();
    moveAside(c.db, c.table, "TEMP.DB");
    c.db.exec(layouts::createTableSql(c.table, now, {}));
    std::vector<std::string> from, to;
    // Columns pair up by position up to the shorter layout. A 50-column table fills the first 50
    // of the 57, and columns beyond the 57th of a wider table are not copied.
    for (size_t i = 0; i < std::min(old.size(), now.size()); ++i) {
        from.push_back(old[i].name);
        to.push_back(now[i].name);
    }
    copyRows(c.db, "TEMP.DB", c.table, from, to);
    // A layout of 50 or fewer fields had no EXTIP, which takes the value of EXTP. Any layout short
    // of 53 lacks KTGHP, KTGHL, CSV and CSEP, which get 0, 0, 0 and ';'.
    if (old.size() < 53) {
        // The fields that the old layout lacked get their neutral values.
        if (old.size() <= 50)
            c.db.exec("UPDATE " + c.quotedTable() + " SET \"EXTIP\" = \"EXTP\"");
        c.db.exec("UPDATE " + c.quotedTable() + " SET \"KTGHP\" = 0, \"KTGHL\" = 0, \"CSV\" = 0, \"CSEP\" = ';'");
    }
}

const TableDef& kozpontDef()
{
    static const TableDef def{
        .columns = kozpontColumns(),
        .upgrades =
            {
                {.due = kozpontNeedsRebuild, .run = rebuildKozpont},
                {.column = "CSV",
                 .add = {{"CSV", "BOOLEAN"}, {"CSEP", "CHAR(1)"}},
                 .sql = {"UPDATE {T} SET \"CSV\" = 0, \"CSEP\" = ';'"}},
                {.column = "RINGS",
                 .add = {{"RINGM", "SMALLINT"}, {"RINGS", "SMALLINT"}},
                 .sql = {"UPDATE {T} SET \"RINGM\" = 0, \"RINGS\" = 0"}},
            },
    };
    return def;
}

// Columns that a current layout lost (a table damaged outside the system) come back after the
// upgrades. A field position cannot be guessed: it comes back as -1, a position that locates
// nothing and that the import refuses until the layout editor sets it. Returns the names added.
std::vector<std::string> restoreLostColumns(Database& db, const std::string& table)
{
    // The first pass only collects names, so a table that lost nothing opens no transaction. Each
    // missing SMALLINT is set to -1 on every row, and the other missing columns get no value. ADD
    // COLUMN appends, so a restored column sits after the others rather than at its place in the
    // list.
    std::vector<std::string> restored;
    for (const ColumnDef& c : kozpontColumns())
        if (!db.hasColumn(table, c.name))
            restored.push_back(c.name);
    if (restored.empty())
        return restored;
    Transaction tx(db);
    for (const ColumnDef& c : kozpontColumns()) {
        if (db.hasColumn(table, c.name))
            continue;
        db.exec("ALTER TABLE " + quoteIdent(table) + " ADD COLUMN " + quoteIdent(c.name) + " " + c.type);
        if (c.type == "SMALLINT")
            db.exec("UPDATE " + quoteIdent(table) + " SET " + quoteIdent(c.name) + " = -1");
    }
    tx.commit();
    return restored;
}

}  // namespace

void chkSysdbf(const std::string& path) { checkOne("Sys.dbf: ", path, "SYS.DBF", sysDef()); }

// The database is opened inside guarded, so a failure to open or check is reported under the
// prefix. It is closed when the lambda ends, before any warning. Lost columns are restored after
// checkTable, so only those its upgrades did not bring back are counted. When guarded catches an
// error, restored stays empty and nothing is shown.
void chkKozp(const std::string& path)
{
    constexpr const char* prefix = "Kozpont.db: ";
    std::vector<std::string> restored;
    CheckArgs args;
    args.path = path;
    guarded(prefix, [&] {
        Database db(path);
        checkTable(db, "KOZPONT.DB", kozpontDef(), args);
        restored = restoreLostColumns(db, "KOZPONT.DB");
    });
    if (restored.empty())
        return;
    // Joins the names with commas: RINGM and RINGS give "RINGM, RINGS".
    std::string names;
    for (const std::string& n : restored)
        names += (names.empty() ? "" : ", ") + n;
    // Said after the check's transaction, so that nobody waits on the message with the table locked.
    showWarning(std::string(prefix) + "the columns " + names
                + " were missing and have been added back. Their field positions are unknown (-1) until they "
                  "are set again in the exchange record layout editor; until then the import refuses the layouts "
                  "that cannot locate their fields.");
}

}  // namespace klv::dbstru
