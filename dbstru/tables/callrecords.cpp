// The shared record layouts: call record, list record, list information, cumulative totals; and
// the CALLID and duplicate-index upgrade of the monthly call tables.

#include "common/clock.h"
#include "dbstru/dupindex.h"
#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/folders.h"
#include "dbstru/engine/guard.h"
#include "dbstru/tables/tables.h"
#include "platform/fs/paths.h"

namespace klv::dbstru {

namespace {

const TableDef& callRecordDef()
{
    static const TableDef def{.columns = columnDefs(layouts::kCallRecord)};
    return def;
}

const TableDef& callListRecordDef()
{
    static const TableDef def{.columns = columnDefs(layouts::kCallListRecord)};
    return def;
}

const TableDef& listInfoDef()
{
    static const TableDef def{
        .columns = columnDefs(layouts::kListInfo),
        // A list information table always has its one row; the list writers update it in place.
        .seed =
            [](CheckContext&) {
                const DateTime now = Clock::now();
                SeedRow row{{"LT", Value()},
                            {"UNIT", Value()},
                            {"KI", now},
                            {"VI", now},
                            {"NKI", Time::fromHms(0, 0, 0)},
                            {"NVI", Time::fromHms(23, 59, 0)},
                            {"RE", 0},
                            {"NE", 0},
                            {"ELOF", 0},
                            {"RS", 0}};
                for (const char* sw : {"Nemzetk", "Belfold", "Mobil", "Helyi", "Hiv", "Mag", "Ism", "Pin", "Tema"})
                    row.emplace_back(sw, true);
                row.emplace_back("PROF_ID", 0);
                return std::vector<SeedRow>{row};
            },
    };
    return def;
}

const TableDef& cumulativeDef()
{
    static const TableDef def{.columns = columnDefs(layouts::kCumulativeTotals)};
    return def;
}

// A work table of the caller's naming: created when missing, or anew when asked.
void workTable(const std::string& path, const std::string& tableFile, bool recreate, const TableDef& def)
{
    guarded(tableFile + ": ", [&] {
        const TablePath where = locateTable(path, tableFile);
        Database db(where.folder);
        const CheckArgs args{.path = path};
        if (recreate)
            recreateTable(db, where.table, def, args);
        else if (!db.tableExists(where.table))
            createTable(db, where.table, def, args);
        // An existing table is kept as it is; its columns are not checked.
    });
}

bool hasMainColumn(Database& db, const std::string& table, std::string_view column)
{
    // Asked of the main database by name, so that a table called "temp..." is never taken for
    // SQLite's temporary schema.
    Statement st = db.prepare("SELECT 1 FROM pragma_table_info(:t, 'main') WHERE name = :c COLLATE NOCASE");
    st.bind("t", table).bind("c", std::string(column));
    return st.next();
}

}  // namespace

void chkMunka(const std::string& path, const std::string& tableFile, bool recreate)
{
    workTable(path, tableFile, recreate, callRecordDef());
}

void chkGyujtok(const std::string& path, const std::string& tableFile, bool recreate)
{
    workTable(path, tableFile, recreate, callListRecordDef());
}

void chkInfo(const std::string& path, const std::string& tableFile)
{
    workTable(path, tableFile, false, listInfoDef());
}

void chkGongy(const std::string& path, const std::string& tableFile, bool recreate)
{
    guarded(tableFile + ": ", [&] {
        const TablePath where = locateTable(path, tableFile);
        Database db(where.folder);
        if (!recreate && db.tableExists(where.table) && hasMainColumn(db, where.table, "MOBIL")
            && hasMainColumn(db, where.table, "MOB_ND") && hasMainColumn(db, where.table, "MAGAN"))
            return;
        // Any older layout is not worth keeping: the cumulative lists fill the table afresh.
        recreateTable(db, where.table, cumulativeDef(), CheckArgs{.path = path});
    });
}

void datConv(const std::string& path)
{
    const std::string dat = findSubFolder(path.empty() ? "./" : path, "dat");
    if (dat.empty() || !paths::fileExists(dat + kStoreFileName))
        return;  // no monthly tables
    Database db(dat);
    for (const std::string& table : db.listTables("t*.dbf")) {
        layouts::upgradeDupIndex(db, table);
        if (hasMainColumn(db, table, "CALLID"))
            continue;
        // Numbered in physical order; one table is converted whole or not at all.
        const std::string t = quoteIdent(table);
        Transaction tx(db);
        db.exec("ALTER TABLE " + t + " ADD COLUMN \"CALLID\" DECIMAL(11)");
        db.exec("UPDATE " + t
                + " AS u SET \"CALLID\" = n.rn FROM (SELECT rowid AS id, row_number() OVER (ORDER BY rowid) - 1 "
                  "AS rn FROM "
                + t + ") AS n WHERE u.rowid = n.id");
        tx.commit();
    }
}

}  // namespace klv::dbstru
