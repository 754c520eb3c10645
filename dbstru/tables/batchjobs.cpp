// Scheduled list jobs (BATMAIN.DB and its unit, file, mail and node tables) and the invoice
// tables (szladef.db, szlafej.db, szlasor.db).

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/guard.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/tables/tables.h"

namespace klv::dbstru {

namespace {

// The twelve newest job fields.
const std::vector<ColumnDef>& newestJobColumns()
{
    // The same twelve columns serve twice: they end BATMAIN.DB's full column list and form the add
    // list of its one upgrade. Being static, both uses read one vector in one order.
    static const std::vector<ColumnDef> cols{
        {"PROFIL_ID", "SMALLINT"},   {"IRANY", "SMALLINT"},      {"IDOHATAR", "INTEGER"},
        {"ERTIDO_KAPCS", "BOOLEAN"}, {"EGYSEG_BONT", "BOOLEAN"}, {"ELOFIZ", "BOOLEAN"},
        {"ELOF_TIP", "SMALLINT"},    {"ELOF_MOD", "SMALLINT"},   {"DESCRIPTION", "CHAR(255)"},
        {"EXPORT_TYPE", "SMALLINT"}, {"SYS_ID", "SMALLINT"},     {"OVERWRITE", "BOOLEAN"},
    };
    return cols;
}

// Jobs of the older layout get neutral values and the id of the site their SYSTEM names.
void fillNewestJobFields(CheckContext& c)
{
    // When several SYS.DBF rows share a SysName, the subquery takes the one with the lowest rowid.
    // A SYSTEM that no site names gets NULL, and so does every job when SYS.DBF is absent.
    const std::string site = c.db.tableExists("SYS.DBF")
        ? "(SELECT s.\"Sys_ID\" FROM \"SYS.DBF\" AS s WHERE s.\"SysName\" = j.\"SYSTEM\" "
          "ORDER BY s.rowid LIMIT 1)"
        : "NULL";  // no sites: no job names one
    // Every row is updated, with no WHERE. EGYSEG_BONT is the only switch set to 1; DESCRIPTION is
    // not written here. The subquery in site refers to the alias j, so it must stay in this
    // statement.
    c.db.exec("UPDATE " + c.quotedTable()
              + " AS j SET \"PROFIL_ID\" = 0, \"IRANY\" = 0, \"IDOHATAR\" = 0, \"ERTIDO_KAPCS\" = 0, "
                "\"EGYSEG_BONT\" = 1, \"ELOFIZ\" = 0, \"ELOF_TIP\" = 0, \"ELOF_MOD\" = 0, \"EXPORT_TYPE\" = 0, "
                "\"OVERWRITE\" = 0, \"SYS_ID\" = "
              + site);
}

const TableDef& batmainDef()
{
    // The upgrade is keyed on OVERWRITE, the last of the twelve newest columns, and adds all
    // twelve with fillNewestJobFields as its step.
    static const TableDef def{
        .columns =
            [] {
                // These are the 27 base columns. With I0 to I16, V0 to V16 and the twelve newest
                // ones, the table has 27 + 17 + 17 + 12 = 73 columns.
                std::vector<ColumnDef> c{
                    {"ID", "INTEGER"},     {"SYSTEM", "CHAR(20)"},  {"TYPE", "SMALLINT"},     {"LTYPE", "INTEGER"},
                    {"STATUS", "BOOLEAN"}, {"START", "TIMESTAMP"},  {"TIMETYPE", "SMALLINT"}, {"REGULAR", "SMALLINT"},
                    {"GFILE", "CHAR(30)"}, {"DTS", "TIMESTAMP"},    {"DTE", "TIMESTAMP"},     {"NSTART", "TIME"},
                    {"NEND", "TIME"},      {"MINLIMIT", "FLOAT"},   {"GRLIMIT", "FLOAT"},     {"RLIMIT", "FLOAT"},
                    {"GLIST", "BOOLEAN"},  {"RLIST", "BOOLEAN"},    {"INTER", "BOOLEAN"},     {"NATION", "BOOLEAN"},
                    {"LOCAL", "BOOLEAN"},  {"MOBIL", "BOOLEAN"},    {"PINKOD", "BOOLEAN"},    {"ACCOUNT", "BOOLEAN"},
                    {"PRIVAT", "BOOLEAN"}, {"OFFICIAL", "BOOLEAN"}, {"CLOSED", "BOOLEAN"}};
                // The bound is inclusive (<= 16), so each loop adds 17 columns, numbered 0 to 16.
                for (int i = 0; i <= 16; ++i)
                    c.push_back({"I" + std::to_string(i), "SMALLINT"});
                for (int i = 0; i <= 16; ++i)
                    c.push_back({"V" + std::to_string(i), "BOOLEAN"});
                c.insert(c.end(), newestJobColumns().begin(), newestJobColumns().end());
                return c;
            }(),
        .upgrades = {{.column = "OVERWRITE", .add = newestJobColumns(), .run = fillNewestJobFields}},
    };
    return def;
}

// Builds a definition with columns only, with no seed and no upgrades. The plain tables below use
// it.
TableDef plain(std::vector<ColumnDef> columns) { return TableDef{.columns = std::move(columns)}; }

const TableDef& batunitDef()
{
    static const TableDef def = plain({{"ID", "INTEGER"}, {"EGYSEG", "CHAR(12)"}});
    return def;
}

const TableDef& batfileDef()
{
    static const TableDef def = plain({{"ID", "INTEGER"}, {"FILE_NEV", "CHAR(128)"}});
    return def;
}

const TableDef& batmailDef()
{
    static const TableDef def = plain({{"REP_ID", "INTEGER"}, {"MAIL_ID", "INTEGER"}});
    return def;
}

const TableDef& batmailsDef()
{
    static const TableDef def = plain({{"MAIL_ID", "INTEGER"}, {"MAIL_ADDR", "CHAR(200)"}});
    return def;
}

const TableDef& batnodsDef()
{
    static const TableDef def = plain({{"ID", "INTEGER"}, {"NOD", "INTEGER"}});
    return def;
}

const TableDef& szladefDef()
{
    static const TableDef def{
        .columns = {{"PaymTerm", "INTEGER"},
                    {"Vtsz", "CHAR(20)"},
                    {"Comment1", "CHAR(120)"},
                    {"Comment2", "CHAR(120)"}},
        .seed =
            [](CheckContext&) {
                // A seeded szladef.db row has a payment term of 8 and a fixed text in Comment2.
                // Vtsz and Comment1 are given Value(), set only for the seeded row.
                return std::vector<SeedRow>{{{"PaymTerm", 8},
                                             {"Vtsz", Value()},
                                             {"Comment1", Value()},
                                             {"Comment2", "A számla közvetített szolgáltatást tartalmaz."}}};
            },
    };
    return def;
}

const TableDef& szlafejDef()
{
    static const TableDef def = plain({{"Bill_ID", "INTEGER"},
                                       {"SysNode", "INTEGER"},
                                       {"Bill_Date", "DATE"},
                                       {"PaymTerm", "INTEGER"},
                                       {"Cust_ID", "CHAR(12)"},
                                       {"Cust_Name", "CHAR(60)"},
                                       {"Cust_Addr1", "CHAR(40)"},
                                       {"Cust_Addr2", "CHAR(40)"},
                                       {"Paymode", "CHAR(1)"},
                                       {"Payd", "BOOLEAN"},
                                       {"Storno", "BOOLEAN"},
                                       {"Comment1", "CHAR(120)"},
                                       {"Comment2", "CHAR(120)"},
                                       {"Comment3", "CHAR(120)"}});
    return def;
}

const TableDef& szlasorDef()
{
    static const TableDef def = plain({{"Bill_ID", "INTEGER"},
                                       {"Line_ID", "INTEGER"},
                                       {"Vtsz", "CHAR(20)"},
                                       {"Item_ID", "CHAR(20)"},
                                       {"Item_Name", "CHAR(80)"},
                                       {"Quantity", "FLOAT"},
                                       {"Q_Unit", "CHAR(10)"},
                                       {"Q_Value", "FLOAT"},
                                       {"Item_Value", "FLOAT"},
                                       {"Tax_Value", "FLOAT"},
                                       {"Tax_Perc", "FLOAT"}});
    return def;
}

}  // namespace

// The first argument is the prefix of the error message and the third the table's file name, so
// the message name can differ in case from the file.
void chkBatmain(const std::string& path) { checkOne("batmain.db: ", path, "BATMAIN.DB", batmainDef()); }

void chkBatunit(const std::string& path) { checkOne("batunit.db: ", path, "BATUNIT.DB", batunitDef()); }

void chkBatfile(const std::string& path) { checkOne("batfile.db: ", path, "BATFILE.DB", batfileDef()); }

void chkBatmail(const std::string& path)
{
    // One handler: a failure with BATMAIL.DB leaves BATMAILS.DB for the next call.
    guarded("batmail.db: ", [&] {
        // BATMAIL.DB and BATMAILS.DB are checked through this one connection to the folder.
        Database db(path);
        const CheckArgs args{.path = path};
        // BATMAIL.DB is checked first. When its check fails, the lambda stops before BATMAILS.DB,
        // and the error message names batmail.db.
        checkTable(db, "BATMAIL.DB", batmailDef(), args);
        checkTable(db, "BATMAILS.DB", batmailsDef(), args);
    });
}

void chkBatnods(const std::string& path) { checkOne("batnods.db: ", path, "BATNODS.DB", batnodsDef()); }

void chkSzladef(const std::string& path)
{
    // All three invoice tables report under the one prefix "szlaxxx.db: ". A failure stops the
    // lambda, so a failing szladef.db also leaves szlafej.db and szlasor.db unchecked in this
    // call.
    guarded("szlaxxx.db: ", [&] {
        Database db(path);
        const CheckArgs args{.path = path};
        // szladef.db comes first, then the header table szlafej.db, then the line table
        // szlasor.db, all through the same connection and arguments.
        checkTable(db, "szladef.db", szladefDef(), args);
        checkTable(db, "szlafej.db", szlafejDef(), args);
        checkTable(db, "szlasor.db", szlasorDef(), args);
    });
}

}  // namespace klv::dbstru
