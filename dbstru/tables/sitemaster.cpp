// Site master tables: extensions, cost centres, PIN codes, trunk ports and groups, account
// codes, the customer-number register and its groups, band discounts, budgets, hotel stays.

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/rebuild.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/engine/tablerules.h"
#include "dbstru/tables/tables.h"

#include <algorithm>

namespace klv::dbstru {

namespace {

// Upkeep value of the Valid column in pinkod.dbf and PABX4.DBF, a date far past any real one.
const Date kCurrentVersion{3000, 1, 1};

// Working-time window of extensions and PIN codes, added by a later layout: the whole day.
UpgradeStep workingTimeStep()
{
    // Keyed on MIdoKezd, and both columns come in together. The WHERE fills only rows whose
    // MIdoBef is empty: those get 0 to 86399, which is 00:00:00 to 23:59:59 in seconds, while any
    // window already held stays. Each call returns a fresh step, so mellek.dbf and pinkod.dbf each
    // hold their own.
    return UpgradeStep{
        .column = "MIdoKezd",
        .add = {{"MIdoKezd", "DECIMAL(6,0)"}, {"MIdoBef", "DECIMAL(6,0)"}},
        .sql = {"UPDATE {T} SET \"MIdoKezd\" = 0, \"MIdoBef\" = 86399 WHERE \"MIdoBef\" IS NULL"},
    };
}

// The site node of an extension or PIN code, added by a later layout: -1 = every node.
UpgradeStep nodeStep()
{
    // Only rows with no Nod get -1, so a node already set survives the step. mellek.dbf lists it
    // before the working-time step, and pinkod.dbf lists it after its Valid step.
    return UpgradeStep{
        .column = "Nod",
        .add = {{"Nod", "SMALLINT"}},
        .sql = {"UPDATE {T} SET \"Nod\" = -1 WHERE \"Nod\" IS NULL"},
    };
}

// Built once and returned by reference. siteRuledTables points at this same object, so the table
// check and chkRules use one definition.
const TableDef& mellekDef()
{
    static const TableDef def{
        .columns = {{"Mellek", "CHAR(12)"},
                    {"Nev", "CHAR(30)"},
                    {"Csoport", "CHAR(6)"},
                    {"SAP", "CHAR(8)"},
                    {"Cim1", "CHAR(20)"},
                    {"Cim2", "CHAR(20)"},
                    {"Fizmod", "CHAR(1)"},
                    {"ImpDij", "DECIMAL(20,4)"},
                    {"LastCall", "DATE"},
                    {"Beszedjegy", "BOOLEAN"},
                    {"Elof", "DECIMAL(20,4)"},
                    {"Nod", "SMALLINT"},
                    {"Valid", "DATE"},
                    {"MIdoKezd", "DECIMAL(6,0)"},
                    {"MIdoBef", "DECIMAL(6,0)"}},
        .indexes = {{"mellek", {"Mellek"}}, {"csoport", {"Csoport"}}},
        .upgrades = {nodeStep(), workingTimeStep()},
        .rules = {notBlank("Mellek", "@cCodeEmpty"), codeForm("Mellek"), validDate("Valid"),
                  oneCurrentVersion("Mellek", "Valid", "@cCodeExists"), nameForm("Nev")},
        .shownBy = {"Mellek", "Nev"},
    };
    return def;
}

// The four limit columns come in one step keyed on H_lim_max, the last of them. The upkeep lists
// the limits and Aktiv with the same values the seed gives the root row: 0 for each limit and true
// for Aktiv.
const TableDef& csoportDef()
{
    // Kod must be unique only where it is not blank. The where clause leaves out rows whose Kod is
    // '', and it would also leave out a NULL Kod, since NULL <> '' is not true in SQL. "------" is
    // refused as a code by a rule of its own.
    static const TableDef def{
        .columns = {{"Nev", "CHAR(30)"},
                    {"Kod", "CHAR(6)"},
                    {"Cim1", "CHAR(20)"},
                    {"Cim2", "CHAR(20)"},
                    {"Fizmod", "CHAR(1)"},
                    {"KODTBL", "CHAR(4)"},
                    {"Parent", "CHAR(6)"},
                    {"Elof", "DECIMAL(20,4)"},
                    {"Mobile", "CHAR(20)"},
                    {"eMail", "CHAR(50)"},
                    {"N_lim_min", "INTEGER"},
                    {"N_lim_max", "INTEGER"},
                    {"H_lim_min", "INTEGER"},
                    {"H_lim_max", "INTEGER"},
                    {"SAP_code", "CHAR(10)"},
                    {"Aktiv", "BOOLEAN"}},
        .indexes = {{"kod", {"Kod"}}, {"parent", {"Parent"}}},
        // The root of the tree: the site itself.
        .seed =
            [](CheckContext& c) {
                // The root row takes its name from rootName and its KODTBL as the decimal text of
                // defaultService, so 3 gives "3". Its Kod and Parent stay empty.
                return std::vector<SeedRow>{{{"Nev", c.args.rootName},
                                             {"Kod", Value()},
                                             {"Cim1", Value()},
                                             {"Cim2", Value()},
                                             {"Fizmod", "K"},
                                             {"KODTBL", std::to_string(c.args.defaultService)},
                                             {"Parent", Value()},
                                             {"Elof", 0},
                                             {"Mobile", Value()},
                                             {"eMail", Value()},
                                             {"N_lim_min", 0},
                                             {"N_lim_max", 0},
                                             {"H_lim_min", 0},
                                             {"H_lim_max", 0},
                                             {"SAP_code", Value()},
                                             {"Aktiv", true}}};
            },
        .upgrades =
            {
                // An old table without the cost limits would fail its upkeep below on every check.
                {.column = "H_lim_max",
                 .add = {{"N_lim_min", "INTEGER"},
                         {"N_lim_max", "INTEGER"},
                         {"H_lim_min", "INTEGER"},
                         {"H_lim_max", "INTEGER"}}},
                {.column = "Mobile", .add = {{"Mobile", "CHAR(20)"}}},
                {.column = "SAP_code", .add = {{"SAP_code", "CHAR(10)"}}},
                {.column = "Aktiv", .add = {{"Aktiv", "BOOLEAN"}}},
            },
        .upkeep = {{"N_lim_min", 0}, {"N_lim_max", 0}, {"H_lim_min", 0}, {"H_lim_max", 0}, {"Aktiv", true}},
        // The default group has a blank code, which the structure window may give more rows.
        .rules =
            {codeForm("Kod"),
             {.kind = TableRule::Kind::Unique, .column = "Kod", .key = "@cCodeExists", .where = "{R}.\"Kod\" <> ''"},
             notValue("Kod", "------", "@cCodeExists"),
             notBlank("Nev", "@cNameEmpty"),
             nameForm("Nev"),
             uniqueAnyCase("Nev", "@cNameExists")},
        .shownBy = {"Kod", "Nev"},
    };
    return def;
}

// Uses the same node and working-time steps as mellek.dbf, after a step that adds Valid. The
// upkeep value for Valid is kCurrentVersion.
const TableDef& pinDef()
{
    static const TableDef def{
        .columns = {{"Kod", "CHAR(12)"},
                    {"ID", "CHAR(6)"},
                    {"Nev", "CHAR(30)"},
                    {"Cim1", "CHAR(20)"},
                    {"Cim2", "CHAR(20)"},
                    {"Fizmod", "CHAR(1)"},
                    {"ImpDij", "DECIMAL(20,4)"},
                    {"Torzsszam", "CHAR(8)"},
                    {"Valid", "DATE"},
                    {"Nod", "SMALLINT"},
                    {"MIdoKezd", "DECIMAL(6,0)"},
                    {"MIdoBef", "DECIMAL(6,0)"}},
        .indexes = {{"kod", {"Kod"}}, {"id", {"ID"}}},
        .upgrades = {{.column = "Valid", .add = {{"Valid", "DATE"}}}, nodeStep(), workingTimeStep()},
        .upkeep = {{"Valid", kCurrentVersion}},
        .rules = {notBlank("Kod", "@cCodeEmpty"), codeForm("Kod"), validDate("Valid"),
                  oneCurrentVersion("Kod", "Valid", "@cCodeExists"), nameForm("Nev")},
        .shownBy = {"Kod", "Nev"},
    };
    return def;
}

// Has no rules and is not in siteRuledTables, so chkRules does not look at PABX4.DBF. GRP and
// Valid arrive by separate steps, and Valid gets the same upkeep date as pinkod.dbf.
const TableDef& pabxDef()
{
    static const TableDef def{
        .columns = {{"Port", "CHAR(12)"},
                    {"Telszam", "CHAR(30)"},
                    {"Imp", "BOOLEAN"},
                    {"TMin", "DECIMAL(11)"},
                    {"TMax", "DECIMAL(11)"},
                    {"Csop", "CHAR(6)"},
                    {"KodTbl", "CHAR(4)"},
                    {"Alvonal", "BOOLEAN"},
                    {"Elofiz", "DECIMAL(20,4)"},
                    {"levon", "DECIMAL(11)"},
                    {"GRP", "DECIMAL(11)"},
                    {"Valid", "DATE"}},
        .indexes = {{"port", {"Port"}}, {"csop", {"Csop"}}},
        .upgrades = {{.column = "GRP", .add = {{"GRP", "DECIMAL(11)"}}},
                     {.column = "Valid", .add = {{"Valid", "DATE"}}}},
        .upkeep = {{"Valid", kCurrentVersion}},
    };
    return def;
}

// The seeded top group has id 0 and parent -1. id_szolg takes defaultService as a number, while
// CSOPORT.DBF stores it as text in KODTBL. The belso step sets 0 on every existing row, with no
// WHERE. The upkeep gives the limits the seed's zeros.
const TableDef& cogrpDef()
{
    static const TableDef def{
        .columns = {{"id", "INTEGER"},
                    {"parent", "INTEGER"},
                    {"name", "CHAR(30)"},
                    {"id_szolg", "INTEGER"},
                    {"alv", "BOOLEAN"},
                    {"belso", "BOOLEAN"},
                    {"N_lim_min", "INTEGER"},
                    {"N_lim_max", "INTEGER"},
                    {"H_lim_min", "INTEGER"},
                    {"H_lim_max", "INTEGER"},
                    {"prk", "CHAR(6)"}},
        .key = {"id"},
        // The top group of the site.
        .seed =
            [](CheckContext& c) {
                return std::vector<SeedRow>{{{"id", 0},
                                             {"parent", -1},
                                             {"name", c.args.rootName},
                                             {"id_szolg", c.args.defaultService},
                                             {"alv", false},
                                             {"belso", false},
                                             {"N_lim_min", 0},
                                             {"N_lim_max", 0},
                                             {"H_lim_min", 0},
                                             {"H_lim_max", 0},
                                             {"prk", c.args.rootPrk}}};
            },
        .upgrades =
            {
                {.column = "H_lim_max",
                 .add = {{"N_lim_min", "INTEGER"},
                         {"N_lim_max", "INTEGER"},
                         {"H_lim_min", "INTEGER"},
                         {"H_lim_max", "INTEGER"}}},
                {.column = "prk", .add = {{"prk", "CHAR(6)"}}},
                {.column = "belso", .add = {{"belso", "BOOLEAN"}}, .sql = {"UPDATE {T} SET \"belso\" = 0"}},
            },
        .upkeep = {{"N_lim_min", 0}, {"N_lim_max", 0}, {"H_lim_min", 0}, {"H_lim_max", 0}},
        // The key keeps an ID once too; the rule says it in words.
        .rules = {unique("id", "@cIdExists")},
    };
    return def;
}

// Kod alone is unique here, with no Valid date beside it, unlike the extension and PIN codes.
const TableDef& accountDef()
{
    static const TableDef def{
        .columns = {{"Kod", "CHAR(12)"}, {"Nev", "CHAR(30)"}, {"ImpDij", "DECIMAL(20,4)"}},
        .indexes = {{"kod", {"Kod"}}},
        // A row changed later may lose its topic; a new one names it.
        .rules = {notBlank("Kod", "@cCodeEmpty"), codeForm("Kod"), unique("Kod", "@cCodeExists"),
                  notBlankInNewRow("Nev", "@cNameEmpty"), nameForm("Nev")},
        .shownBy = {"Kod", "Nev"},
    };
    return def;
}

// The old layout kept private numbers apart in PRIVAT.DBF; they join the register as private.
void joinPrivateNumbers(CheckContext& c)
{
    // PRIVAT.DBF is copied by three columns and left where it is. Copied rows carry no TIP, so the
    // WHERE marks just them 0, while rows already holding a TIP keep it. SQLite matches names
    // regardless of case, so TELSZAM and TIP reach Telszam and Tip.
    if (!c.db.tableExists("PRIVAT.DBF"))
        return;  // nothing was kept apart
    copyRows(c.db, "PRIVAT.DBF", c.table, {"TELSZAM", "NEV", "CIM"}, {"TELSZAM", "NEV", "CIM"});
    c.db.exec("UPDATE " + c.quotedTable() + " SET \"TIP\" = 0 WHERE \"TIP\" IS NULL");
}

// The step is keyed on Tip and adds Csop with it. Its SQL sets TIP to 1 on every row present when
// it runs, while joinPrivateNumbers only fills rows whose TIP is empty.
const TableDef& ugyfelDef()
{
    static const TableDef def{
        .columns = {{"Telszam", "CHAR(16)"},
                    {"Nev", "CHAR(30)"},
                    {"Cim", "CHAR(40)"},
                    {"Csop", "INTEGER"},
                    {"Tip", "BOOLEAN"}},
        .indexes = {{"telsz", {"Telszam"}}},
        .upgrades = {{.column = "Tip",
                      .add = {{"Csop", "INTEGER"}, {"TIP", "BOOLEAN"}},
                      .sql = {"UPDATE {T} SET \"TIP\" = 1"},
                      .run = joinPrivateNumbers}},
        .rules = {notBlank("Telszam", "@cNumberEmpty"), codeForm("Telszam"), unique("Telszam", "@cExists")},
        .shownBy = {"Telszam", "Nev"},
    };
    return def;
}

// Kod and MEGJ carry no rule; only Nev is checked.
const TableDef& telszcsopDef()
{
    // A category is chosen by its name.
    static const TableDef def{
        .columns = {{"Nev", "CHAR(40)"}, {"Kod", "INTEGER"}, {"MEGJ", "CHAR(250)"}},
        .rules = {notBlank("Nev", "@cNameEmpty"), nameForm("Nev"), uniqueAnyCase("Nev", "@cNameExists")}};
    return def;
}

// Name is required and checked for form, but no rule makes it unique.
const TableDef& discntDef()
{
    static const TableDef def{.columns = {{"Name", "CHAR(20)"},
                                          {"Kod", "SMALLINT"},
                                          {"StartRng", "FLOAT"},
                                          {"StartDisc", "FLOAT"},
                                          {"NextRng", "FLOAT"},
                                          {"NextDisc", "FLOAT"}},
                              // A rule is applied and found by its name.
                              .rules = {notBlank("Name", "@cNameEmpty"), nameForm("Name")}};
    return def;
}

// The columns are egyseg and Nev, the twelve months from JANUAR to DECEMBER, then kk_ho: 15
// columns, in the order rebuildBudget copies by.
const std::vector<ColumnDef>& kkrtColumns()
{
    static const std::vector<ColumnDef> cols = [] {
        std::vector<ColumnDef> c{{"egyseg", "CHAR(17)"}, {"Nev", "CHAR(30)"}};
        for (const char* m : {"JANUAR", "FEBRUAR", "MARCIUS", "APRILIS", "MAJUS", "JUNIUS", "JULIUS", "AUGUSZTUS",
                              "SZEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"})
            c.push_back({m, "DECIMAL(20,4)"});
        c.push_back({"kk_ho", "DECIMAL(11)"});
        return c;
    }();
    return cols;
}

// A budget table older than the monthly columns: its rows move into the new layout column by
// column (by position); the old table stays as TEMP.DBF.
void rebuildBudget(CheckContext& c)
{
    // Columns pair up by position, so an old table of egyseg, Nev and one more column fills
    // egyseg, Nev and JANUAR. The index is made here by hand because indexesOnExisting is false
    // for kkrt.dbf and the rebuilt table is new under the old name. SQLite matches EGYSEG to
    // egyseg regardless of case.
    const std::vector<ColumnDef> old = currentColumns(c.db, c.table);
    const std::vector<ColumnDef>& now = kkrtColumns();
    moveAside(c.db, c.table, "TEMP.DBF");
    c.db.exec(layouts::createTableSql(c.table, now, {}));
    c.db.createIndex(c.table, "EGYSEG", {"EGYSEG"});
    std::vector<std::string> from, to;
    for (size_t i = 0; i < std::min(old.size(), now.size()); ++i) {
        from.push_back(old[i].name);
        to.push_back(now[i].name);
    }
    copyRows(c.db, "TEMP.DBF", c.table, from, to);
}

// The JANUAR step carries no columns of its own; rebuildBudget makes the whole new layout.
const TableDef& kkrtDef()
{
    static const TableDef def{
        .columns = kkrtColumns(),
        .indexes = {{"EGYSEG", {"EGYSEG"}}},
        // The cumulative-list window adds its index to an existing table itself.
        .indexesOnExisting = false,
        .upgrades = {{.column = "JANUAR", .run = rebuildBudget}},
    };
    return def;
}

// Checked by its three columns alone, with no seed, upgrades or rules.
const TableDef& hotelDef()
{
    static const TableDef def{.columns = {{"Szoba", "CHAR(6)"}, {"Check_In", "TIMESTAMP"}, {"Check_Out", "TIMESTAMP"}}};
    return def;
}

}  // namespace

// Lists the eight site tables that have rules, each with the same prefix its check uses, so
// messages read alike. PABX4.DBF, kkrt.dbf and hotel13.db are left out, as they have none. The
// pointers are to function-local statics and stay valid for the run.
std::vector<RuledTable> siteRuledTables()
{
    return {{"mellek.dbf", "Mellek.dbf: ", &mellekDef()},    {"CSOPORT.DBF", "Csoport.dbf: ", &csoportDef()},
            {"pinkod.dbf", "Pinkod.dbf: ", &pinDef()},       {"COGRP.DB", "CoGrp.db: ", &cogrpDef()},
            {"account.dbf", "Account.dbf: ", &accountDef()}, {"UGYFEL.DBF", "Ugyfel.dbf: ", &ugyfelDef()},
            {"TSZCS.DBF", "tszcs.dbf: ", &telszcsopDef()},   {"DISCNT.DBF", "discnt.dbf: ", &discntDef()}};
}

void chkMellek(const std::string& path) { checkOne("Mellek.dbf: ", path, "mellek.dbf", mellekDef()); }

// rootName and defaultService feed the seed of the root group.
void chkCsoport(const std::string& path, const std::string& rootName, int defaultService)
{
    checkOne("Csoport.dbf: ", path, "CSOPORT.DBF", csoportDef(),
             CheckArgs{.rootName = rootName, .defaultService = defaultService});
}

void chkPin(const std::string& path) { checkOne("Pinkod.dbf: ", path, "pinkod.dbf", pinDef()); }

void chkPabx(const std::string& path) { checkOne("Pabx4.dbf: ", path, "PABX4.DBF", pabxDef()); }

// rootPrk fills the prk column of the seeded top group, beside rootName and defaultService.
void chkCogrp(const std::string& path, const std::string& rootName, const std::string& rootPrk, int defaultService)
{
    checkOne("CoGrp.db: ", path, "COGRP.DB", cogrpDef(),
             CheckArgs{.rootName = rootName, .rootPrk = rootPrk, .defaultService = defaultService});
}

void chkAccount(const std::string& path) { checkOne("Account.dbf: ", path, "account.dbf", accountDef()); }

void chkUgyfel(const std::string& path) { checkOne("Ugyfel.dbf: ", path, "UGYFEL.DBF", ugyfelDef()); }

void chkTelszcsop(const std::string& path) { checkOne("tszcs.dbf: ", path, "TSZCS.DBF", telszcsopDef()); }

void chkDiscnt(const std::string& path) { checkOne("discnt.dbf: ", path, "DISCNT.DBF", discntDef()); }

void chkKkrt(const std::string& path) { checkOne("kkrt.dbf: ", path, "kkrt.dbf", kkrtDef()); }

void chkHotel(const std::string& path) { checkOne("hotel13.db: ", path, "hotel13.db", hotelDef()); }

}  // namespace klv::dbstru
