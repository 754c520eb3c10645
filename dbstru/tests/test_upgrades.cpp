// Older layouts with rows are brought up to the current layout in place, keep their rows, show
// no message, and a second check changes nothing.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "dbstru/tests/dbtestkit.h"
#include "platform/security/password.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs a parameterised test over a table of old table layouts, one per UpgradeCase returned by
// cases(). For each case the test does these steps in order. First, makeOld builds the old table
// through RawDb in the table folder, and may first run the check to get the current layout and
// then strip it down. Second, the check runs and verify inspects the result. Third, unless
// reachesCurrent is false, the table's columns are compared with a table made fresh in an empty
// folder. Finally, the check runs again, and the folder dump and the message list must not change.
// Where decides both folders: Shared cases use shared(), Site and SiteDat cases check against
// site(), and SiteDat tables live under _data/SITE1/DAT of the fixture's temp folder.
enum class Where { Site, Shared, SiteDat };

using CheckFn = std::function<void(const std::string& folder)>;

// One parameter row. The test reads its fields in a fixed order: makeOld, then check, then verify,
// then currentLayout or check for the fresh comparison.
struct UpgradeCase {
    // Used both by PrintTo and as the generated test name, so each entry needs a distinct name
    // made of characters gtest accepts in test names.
    std::string name;
    // Picks the folder the check is given and the folder RawDb opens; see checkFolder and
    // tableFolder.
    Where where;
    std::string table;  // the table brought up to date
    CheckFn check;      // called with the site or shared folder
    // Makes the old layout and its rows; `current` first creates the current layout through the
    // check, so that an old one can be made by dropping its newer columns.
    std::function<void(RawDb&, const CheckFn& current)> makeOld;
    // Runs on a new RawDb after the first check. The expectations compare text, with SQL NULL
    // written as the text NULL, as in the CALLID check of the first case.
    std::function<void(RawDb&)> verify;
    bool reachesCurrent = true;  // false: the check keeps this old layout as it is
    CheckFn currentLayout = {};  // how a fresh current table is made, when not by `check`
};

// Lets gtest print a failing parameter as its name rather than as raw bytes of the struct.
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

// Adapts a check that takes a C string to CheckFn. The pointer from c_str is valid only for the
// duration of the call.
CheckFn call(void (*fn)(const char*))
{
    // The function pointer is captured by value, so the returned CheckFn does not depend on the
    // caller's variable.
    return [fn](const std::string& f) { fn(f.c_str()); };
}

// An older layout had no rules of the table: its triggers go with the newer columns.
void dropColumns(RawDb& db, const std::string& table, std::initializer_list<const char*> cols)
{
    // Every trigger on the table is dropped, whichever columns it names, before any column goes.
    // COLLATE NOCASE matches tbl_name whatever its case, since table names here mix upper and
    // lower case. The table name is spliced straight into the SQL text.
    for (const auto& trigger :
         db.rows("SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = '" + table + "' COLLATE NOCASE"))
        db.exec("DROP TRIGGER \"" + trigger[0] + "\"");
    // Columns are dropped one statement at a time, in the order given.
    for (const char* c : cols)
        db.exec("ALTER TABLE \"" + table + "\" DROP COLUMN \"" + c + "\"");
}

// Column names (lower case) with their declared types.
std::set<std::string> layoutOf(RawDb& db, const std::string& table)
{
    // A set, so column order is ignored when two layouts are compared; only names and declared
    // types count.
    std::set<std::string> out;
    for (const auto& r : db.rows("SELECT name, type FROM pragma_table_info('" + table + "')")) {
        std::string n = r[0];
        // Lowercases byte by byte, with the unsigned char parameter keeping std::tolower's
        // argument in range; the type keeps its case. For example, column Q2 of type INTEGER
        // becomes the entry "q2 INTEGER".
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
        out.insert(n + " " + r[1]);
    }
    return out;
}

// Returns the first value of each result row, in the order the query returns them.
std::vector<std::string> column(RawDb& db, const std::string& sql)
{
    std::vector<std::string> out;
    for (const auto& r : db.rows(sql))
        out.push_back(r[0]);
    return out;
}

// A function-local static: the vector is built once, on the first call, which happens when
// INSTANTIATE_TEST_SUITE_P registers the suite. The returned reference stays valid for the whole
// run.
const std::vector<UpgradeCase>& cases()
{
    static const std::vector<UpgradeCase> all = {
        {"MonthTableWithoutCallid", Where::SiteDat, "TO240300.dbf",
         [](const std::string& site) {
             // CHKDB_DATCONV writes its error text into this buffer, and ASSERT_TRUE prints that
             // text when the call returns false.
             char error[200];
             ASSERT_TRUE(CHKDB_DATCONV(site.c_str(), error, sizeof error)) << error;
         },
         [](RawDb& db, const CheckFn&) {
             // The old layout is every column of the current call record except the last.
             std::vector<klv::layouts::Column> old(std::begin(klv::layouts::kCallRecord),
                                                   std::end(klv::layouts::kCallRecord) - 1);
             db.exec(klv::layouts::createTableSql("TO240300.dbf", old));
             // These rows get rowids 1, 2 and 3. Row 2 ('100') is deleted, and '400' then gets
             // rowid 4. The verify expects CALLID values 0, 1 and 2 in rowid order 1, 3, 4, so the
             // numbering follows row order and not the rowid values.
             db.exec("INSERT INTO \"TO240300.dbf\" (\"EXT\") VALUES ('300'), ('100'), ('200')");
             db.exec("DELETE FROM \"TO240300.dbf\" WHERE rowid = 2");
             db.exec("INSERT INTO \"TO240300.dbf\" (\"EXT\") VALUES ('400')");
             // A table that has its CALLID already is not touched.
             db.exec(klv::layouts::createTableSql("TI240300.dbf", klv::layouts::kCallRecord));
             db.exec("INSERT INTO \"TI240300.dbf\" (\"EXT\") VALUES ('500')");
         },
         [](RawDb& db) {
             EXPECT_THAT(db.rows("SELECT \"EXT\", \"CALLID\" FROM \"TO240300.dbf\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("300", "0"), ElementsAre("200", "1"), ElementsAre("400", "2")));
             // The TI table already had every current column, so its CALLID stays NULL.
             EXPECT_EQ(db.one("SELECT \"CALLID\" FROM \"TI240300.dbf\""), "NULL");
         },
         true, [](const std::string& f) { CHKDB_MUNKA(f.c_str(), "TO240300.dbf", false); }},

        {"MonthTableWithTheOldDuplicateIndex", Where::SiteDat, "TO240300.dbf",
         [](const std::string& site) {
             char error[200];
             ASSERT_TRUE(CHKDB_DATCONV(site.c_str(), error, sizeof error)) << error;
         },
         [](RawDb& db, const CheckFn&) {
             db.exec(klv::layouts::createTableSql("TO240300.dbf", klv::layouts::kCallRecord));
             // The old index covers six columns. The two rows below share DDATE, START and EXT and
             // differ only in CALLID, and the verify expects both rows to remain.
             db.exec("CREATE INDEX \"to240300.dbf$dup\" ON \"TO240300.dbf\" (\"DDATE\", \"START\", \"EXT\", "
                     "\"DUR\", \"CALLED\", \"CO\")");
             db.exec("INSERT INTO \"TO240300.dbf\" (\"EXT\", \"DDATE\", \"START\", \"CALLID\") VALUES ('300', "
                     "'2024-03-05', 7, 0), ('300', '2024-03-05', 7, 1)");
             // A month that duplicate removal never saw gets no index.
             db.exec(klv::layouts::createTableSql("TI240300.dbf", klv::layouts::kCallRecord));
         },
         [](RawDb& db) {
             // indexes() reports each index as its lower-case name after the "$" with its
             // lower-case columns in parentheses; for example, mellek.dbf$mellek on Mellek appears
             // as mellek(mellek).
             EXPECT_THAT(db.indexes("TO240300.dbf"), ElementsAre("dupkey(null,ext)"));
             EXPECT_THAT(db.indexes("TI240300.dbf"), IsEmpty());
             EXPECT_EQ(db.one("SELECT COUNT(*) FROM \"TO240300.dbf\""), "2");
         },
         true, [](const std::string& f) { CHKDB_MUNKA(f.c_str(), "TO240300.dbf", false); }},

        {"PppClearTextPasswords", Where::Shared, "ppp.db", call(CHKDB_PPPDSCR),
         [](RawDb& db, const CheckFn&) {
             // In this layout Q1 holds the password in clear text. The second row has none.
             db.exec("CREATE TABLE \"ppp.db\" (\"Q1\" CHAR(10), \"Q2\" INTEGER, \"Q3\" CHAR(40))");
             db.exec("INSERT INTO \"ppp.db\" VALUES ('titok', 10, 'ADMIN'), (NULL, 1, 'VENDEG')");
         },
         [](RawDb& db) {
             // Q1 is gone and PASS is added after Q3.
             EXPECT_THAT(db.columns("ppp.db"), ElementsAre("Q2", "Q3", "PASS"));
             const auto rows = db.rows("SELECT \"Q3\", \"PASS\" FROM \"ppp.db\" ORDER BY rowid");
             ASSERT_EQ(rows.size(), 2u);
             // Row 0's clear text 'titok' becomes a salted hash that matches it exactly; the
             // upper-case form must not match.
             EXPECT_TRUE(klv::isSaltedPassword(rows[0][1]));
             EXPECT_TRUE(klv::verifyPassword("titok", rows[0][1]));
             EXPECT_FALSE(klv::verifyPassword("TITOK", rows[0][1]));
             // The NULL clear password from row 1 ends up as a hash of the empty string.
             EXPECT_TRUE(klv::verifyPassword("", rows[1][1]));
             // No dscr.db is made in this case, so the ten rows all come from the check itself.
             EXPECT_EQ(db.one("SELECT count(*) FROM \"dscr.db\""), "10");
         }},

        {"PppBareMd5DigestsAndOldLevelIds", Where::Shared, "ppp.db", call(CHKDB_PPPDSCR),
         [](RawDb& db, const CheckFn&) {
             // In this layout PASS holds a bare MD5 hex digest in CHAR(32), and dscr.db still has
             // its old No column.
             db.exec("CREATE TABLE \"ppp.db\" (\"Q2\" INTEGER, \"Q3\" CHAR(40), \"PASS\" CHAR(32))");
             db.exec("INSERT INTO \"ppp.db\" VALUES (10, 'ADMIN', '" + klv::md5Hex("jelszo")
                     + "'), (2, 'NOPASS', NULL)");
             db.exec("CREATE TABLE \"dscr.db\" (\"No\" SMALLINT, \"Ds\" CHAR(255))");
             db.exec("INSERT INTO \"dscr.db\" VALUES (1, 'Rendszergazda'), (2, 'Kezelő')");
         },
         [](RawDb& db) {
             // PASS is widened to CHAR(120), and the digest is replaced by a salted hash that
             // still verifies against the original word 'jelszo'.
             EXPECT_EQ(db.columnType("ppp.db", "PASS"), "CHAR(120)");
             const std::string pass = db.one("SELECT \"PASS\" FROM \"ppp.db\" WHERE \"Q3\" = 'ADMIN'");
             EXPECT_TRUE(klv::isSaltedPassword(pass));
             EXPECT_TRUE(klv::verifyPassword("jelszo", pass));
             // A NULL PASS stays NULL rather than being hashed.
             EXPECT_EQ(db.one("SELECT \"PASS\" FROM \"ppp.db\" WHERE \"Q3\" = 'NOPASS'"), "NULL");
             // No becomes Id, now placed after Ds, and keeps each row's value.
             EXPECT_THAT(db.columns("dscr.db"), ElementsAre("Ds", "Id"));
             EXPECT_THAT(db.rows("SELECT \"Id\", \"Ds\" FROM \"dscr.db\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("1", "Rendszergazda"), ElementsAre("2", "Kezelő")));
         }},

        {"MellekWithoutNodAndWorkingTime", Where::Site, "mellek.dbf", call(CHKDB_MELLEK),
         [](RawDb& db, const CheckFn& current) {
             // The argument is ignored by the test's callback, which runs the real check on the
             // real folder while this RawDb is still open.
             current("");
             // The index is dropped as well, and the verify expects the check to rebuild it.
             db.exec("DROP INDEX \"mellek.dbf$mellek\"");
             dropColumns(db, "mellek.dbf", {"Nod", "MIdoKezd", "MIdoBef"});
             db.exec("INSERT INTO \"mellek.dbf\" (\"Mellek\", \"Nev\") VALUES ('201', 'Kiss'), ('202', 'Nagy')");
         },
         [](RawDb& db) {
             // Both rows get the same values in the three restored columns: Nod -1, MIdoKezd 0 and
             // MIdoBef 86399.
             EXPECT_THAT(
                 db.rows("SELECT \"Mellek\", \"Nod\", \"MIdoKezd\", \"MIdoBef\" FROM \"mellek.dbf\" ORDER BY rowid"),
                 ElementsAre(ElementsAre("201", "-1", "0", "86399"), ElementsAre("202", "-1", "0", "86399")));
             EXPECT_THAT(db.indexes("mellek.dbf"), ElementsAre("csoport(csoport)", "mellek(mellek)"));
         }},

        {"PinWithoutValidNodAndWorkingTime", Where::Site, "pinkod.dbf", call(CHKDB_PIN),
         [](RawDb& db, const CheckFn& current) {
             // Same pattern as mellek.dbf. The ID of the second row is NULL, and the verify
             // expects Valid to be filled with 3000-01-01.
             current("");
             dropColumns(db, "pinkod.dbf", {"Valid", "Nod", "MIdoKezd", "MIdoBef"});
             db.exec("INSERT INTO \"pinkod.dbf\" (\"Kod\", \"ID\") VALUES ('1111', 'K1'), ('2222', NULL)");
         },
         [](RawDb& db) {
             EXPECT_THAT(db.rows("SELECT \"Kod\", \"Valid\", \"Nod\", \"MIdoKezd\", \"MIdoBef\" FROM \"pinkod.dbf\" "
                                 "ORDER BY rowid"),
                         ElementsAre(ElementsAre("1111", "3000-01-01", "-1", "0", "86399"),
                                     ElementsAre("2222", "3000-01-01", "-1", "0", "86399")));
             EXPECT_THAT(db.indexes("pinkod.dbf"), ElementsAre("id(id)", "kod(kod)"));
         }},

        {"PabxWithoutGroupAndValid", Where::Site, "PABX4.DBF", call(CHKDB_PABX),
         [](RawDb& db, const CheckFn& current) {
             // Only GRP and Valid go. The verify expects GRP to come back NULL and Valid to get
             // the same 3000-01-01 as the PIN table.
             current("");
             dropColumns(db, "PABX4.DBF", {"GRP", "Valid"});
             db.exec("INSERT INTO \"PABX4.DBF\" (\"Port\", \"Telszam\") VALUES ('01000000001', '1234567')");
         },
         [](RawDb& db) {
             EXPECT_THAT(db.rows("SELECT \"Port\", \"GRP\", \"Valid\" FROM \"PABX4.DBF\""),
                         ElementsAre(ElementsAre("01000000001", "NULL", "3000-01-01")));
         }},

        {"CsoportWithoutLimitsMobileSapAndAktiv", Where::Site, "CSOPORT.DBF",
         [](const std::string& f) { CHKDB_CSOPORT(f.c_str(), "Helyi", 0); },
         [](RawDb& db, const CheckFn&) {
             // This layout has none of the limit, Aktiv, Mobile or SAP_code columns. The check is
             // called with "Helyi" and 0.
             db.exec("CREATE TABLE \"CSOPORT.DBF\" (\"Nev\" CHAR(30), \"Kod\" CHAR(6), \"Cim1\" CHAR(20), "
                     "\"Cim2\" CHAR(20), \"Fizmod\" CHAR(1), \"KODTBL\" CHAR(4), \"Parent\" CHAR(6), "
                     "\"Elof\" DECIMAL(20,4), \"eMail\" CHAR(50))");
             db.exec("INSERT INTO \"CSOPORT.DBF\" (\"Nev\", \"Kod\", \"Parent\") VALUES ('Gyár', NULL, NULL), "
                     "('Iroda', 'IR', NULL)");
         },
         [](RawDb& db) {
             // Existing values are kept, including a NULL Kod. The limits are 0, Aktiv is 1, and
             // Mobile and SAP_code are NULL.
             EXPECT_THAT(db.rows("SELECT \"Kod\", \"N_lim_min\", \"N_lim_max\", \"H_lim_min\", \"H_lim_max\", "
                                 "\"Aktiv\", \"Mobile\", \"SAP_code\" FROM \"CSOPORT.DBF\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("NULL", "0", "0", "0", "0", "1", "NULL", "NULL"),
                                     ElementsAre("IR", "0", "0", "0", "0", "1", "NULL", "NULL")));
             EXPECT_THAT(db.indexes("CSOPORT.DBF"), ElementsAre("kod(kod)", "parent(parent)"));
         }},

        {"CogrpOldLayoutWithoutKey", Where::Site, "COGRP.DB",
         [](const std::string& f) { CHKDB_COGRP(f.c_str(), "Helyi", "1", 0); },
         [](RawDb& db, const CheckFn&) {
             // This old table has no primary key.
             db.exec("CREATE TABLE \"COGRP.DB\" (\"id\" INTEGER, \"parent\" INTEGER, \"name\" CHAR(30), "
                     "\"id_szolg\" INTEGER, \"alv\" BOOLEAN)");
             db.exec("INSERT INTO \"COGRP.DB\" VALUES (0, -1, 'Helyi', 0, 0), (1, 0, 'Mobil vonalak', 2, 1)");
         },
         [](RawDb& db) {
             // After the check, id is the key. The rows keep their names, and belso, prk and the
             // limits get 0 or NULL as listed.
             EXPECT_THAT(db.keyColumns("COGRP.DB"), ElementsAre("id"));
             EXPECT_THAT(db.rows("SELECT \"id\", \"name\", \"belso\", \"prk\", \"N_lim_min\", \"H_lim_max\" "
                                 "FROM \"COGRP.DB\" ORDER BY \"id\""),
                         ElementsAre(ElementsAre("0", "Helyi", "0", "NULL", "0", "0"),
                                     ElementsAre("1", "Mobil vonalak", "0", "NULL", "0", "0")));
         }},

        {"UgyfelWithPrivateNumbers", Where::Site, "UGYFEL.DBF", call(CHKDB_UGYFEL),
         [](RawDb& db, const CheckFn&) {
             // UGYFEL gets ten numbers '10' to '19'. A separate PRIVAT.DBF gets four numbers '20'
             // to '23'.
             db.exec("CREATE TABLE \"UGYFEL.DBF\" (\"Telszam\" CHAR(16), \"Nev\" CHAR(30), \"Cim\" CHAR(40))");
             for (int i = 0; i < 10; ++i)
                 db.exec("INSERT INTO \"UGYFEL.DBF\" VALUES ('1" + std::to_string(i) + "', 'Cég', 'Budapest')");
             db.exec("CREATE TABLE \"PRIVAT.DBF\" (\"TELSZAM\" CHAR(16), \"NEV\" CHAR(30), \"CIM\" CHAR(40))");
             for (int i = 0; i < 4; ++i)
                 db.exec("INSERT INTO \"PRIVAT.DBF\" VALUES ('2" + std::to_string(i) + "', 'Otthon', NULL)");
         },
         [](RawDb& db) {
             // The private rows are merged into UGYFEL with TIP 0 and the ten original rows get
             // TIP 1, giving counts 4 and 10.
             EXPECT_THAT(db.rows("SELECT \"TIP\", count(*) FROM \"UGYFEL.DBF\" GROUP BY \"TIP\" ORDER BY \"TIP\""),
                         ElementsAre(ElementsAre("0", "4"), ElementsAre("1", "10")));
             EXPECT_EQ(db.one("SELECT count(*) FROM \"UGYFEL.DBF\" WHERE \"TIP\" = 0 AND \"Telszam\" LIKE '2%' "
                              "AND \"Nev\" = 'Otthon'"),
                       "4");
             EXPECT_THAT(db.indexes("UGYFEL.DBF"), ElementsAre("telsz(telszam)"));
         }},

        {"UgyfelWithoutPrivateTable", Where::Site, "UGYFEL.DBF", call(CHKDB_UGYFEL),
         [](RawDb& db, const CheckFn&) {
             // Without a PRIVAT.DBF, the existing row simply gets TIP 1.
             db.exec("CREATE TABLE \"UGYFEL.DBF\" (\"Telszam\" CHAR(16), \"Nev\" CHAR(30), \"Cim\" CHAR(40))");
             db.exec("INSERT INTO \"UGYFEL.DBF\" VALUES ('123', 'Cég', NULL)");
         },
         [](RawDb& db) { EXPECT_THAT(column(db, "SELECT \"TIP\" FROM \"UGYFEL.DBF\""), ElementsAre("1")); }},

        {"KkrtOlderLayoutCopiedByPosition", Where::Site, "kkrt.dbf", call(CHKDB_KKRT),
         [](RawDb& db, const CheckFn&) {
             // Builds the layout with month columns HO1 to HO12 and kk_ho.
             std::string cols = "\"egyseg\" CHAR(17), \"Nev\" CHAR(30)";
             for (int m = 1; m <= 12; ++m)
                 cols += ", \"HO" + std::to_string(m) + "\" DECIMAL(20,4)";
             db.exec("CREATE TABLE \"kkrt.dbf\" (" + cols + ", \"kk_ho\" DECIMAL(11))");
             // Row r gets HO1 = r*100.5 written as r*100 plus ".5" (so 200.5 for r = 2), HO12 = 7
             // and kk_ho = r.
             for (int r = 1; r <= 3; ++r)
                 db.exec("INSERT INTO \"kkrt.dbf\" (\"egyseg\", \"Nev\", \"HO1\", \"HO12\", \"kk_ho\") VALUES ('E"
                         + std::to_string(r) + "', 'Egység', " + std::to_string(r * 100) + ".5, 7, " + std::to_string(r)
                         + ")");
         },
         [](RawDb& db) {
             // The month values move by position into the renamed columns: HO1 goes to JANUAR and
             // HO12 to DECEMBER.
             EXPECT_THAT(
                 db.rows("SELECT \"egyseg\", \"JANUAR\", \"DECEMBER\", \"kk_ho\" FROM \"kkrt.dbf\" ORDER BY rowid"),
                 ElementsAre(ElementsAre("E1", "100.5", "7", "1"), ElementsAre("E2", "200.5", "7", "2"),
                             ElementsAre("E3", "300.5", "7", "3")));
             // A copy of the three old rows is left in TEMP.DBF with the old HO1 column and its
             // DECIMAL(20,4) type.
             EXPECT_EQ(db.one("SELECT count(*) FROM \"TEMP.DBF\""), "3");
             EXPECT_TRUE(db.columnType("TEMP.DBF", "HO1") == "DECIMAL(20,4)");
         }},

        {"SysWithoutSiteIds", Where::Shared, "SYS.DBF", call(CHKDB_SYSDBF),
         [](RawDb& db, const CheckFn& current) {
             // Rows are inserted out of Nod order: 02, 01, 03.
             current("");
             dropColumns(db, "SYS.DBF", {"Sys_ID"});
             db.exec("INSERT INTO \"SYS.DBF\" (\"SysName\", \"Nod\") VALUES ('Kettő', '02'), ('Egy', '01'), "
                     "('Három', '03')");
         },
         [](RawDb& db) {
             // Sys_ID follows ascending Nod from 0. Kettő (02) gets 1, Egy (01) gets 0 and Három
             // (03) gets 2, read here in rowid order.
             EXPECT_THAT(column(db, "SELECT \"Sys_ID\" FROM \"SYS.DBF\" ORDER BY rowid"), ElementsAre("1", "0", "2"));
         }},

        {"Kozpont50Columns", Where::Shared, "KOZPONT.DB", call(CHKDB_KOZP),
         [](RawDb& db, const CheckFn& current) {
             // The seven newest columns are dropped to get this layout.
             current("");
             dropColumns(db, "KOZPONT.DB", {"RINGS", "RINGM", "CSEP", "CSV", "KTGHL", "KTGHP", "EXTIP"});
             db.exec("INSERT INTO \"KOZPONT.DB\" (\"Kozpont\", \"Incom\", \"EXTP\", \"OFFCH\") VALUES "
                     "('A4200', 'BE', 3, 1), ('HICOM', NULL, 7, 0)");
         },
         [](RawDb& db) {
             // EXTIP is filled from EXTP (3 and 7), KTGHP, KTGHL and CSV become 0, CSEP becomes
             // ';', and RINGM and RINGS stay NULL. The old rows also remain in TEMP.DB.
             EXPECT_THAT(db.rows("SELECT \"Kozpont\", \"Incom\", \"EXTP\", \"OFFCH\", \"EXTIP\", \"KTGHP\", \"KTGHL\", "
                                 "\"CSV\", \"CSEP\", \"RINGM\", \"RINGS\" FROM \"KOZPONT.DB\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("A4200", "BE", "3", "1", "3", "0", "0", "0", ";", "NULL", "NULL"),
                                     ElementsAre("HICOM", "NULL", "7", "0", "7", "0", "0", "0", ";", "NULL", "NULL")));
             EXPECT_EQ(db.one("SELECT count(*) FROM \"TEMP.DB\""), "2");
         }},

        {"Kozpont57ColumnsNarrowIncom", Where::Shared, "KOZPONT.DB", call(CHKDB_KOZP),
         [](RawDb& db, const CheckFn& current) {
             // Makes the current table, then rebuilds it with a narrower first CHAR(100) column.
             current("");
             db.exec("ALTER TABLE \"KOZPONT.DB\" RENAME TO \"k\"");
             // After the rename, the stored CREATE statement names the table "k". That statement
             // is the base for the narrowed copy.
             const std::string sql = db.one("SELECT sql FROM sqlite_schema WHERE name = 'k'");
             db.exec("DROP TABLE \"k\"");
             std::string narrow = sql;
             // 9 is the length of "CHAR(100)" and 3 the length of "k" with its quotes. If either
             // text is absent, find returns npos and replace throws std::out_of_range.
             narrow.replace(narrow.find("CHAR(100)"), 9, "CHAR(60)");
             narrow.replace(narrow.find("\"k\""), 3, "\"KOZPONT.DB\"");
             db.exec(narrow);
             db.exec("INSERT INTO \"KOZPONT.DB\" (\"Kozpont\", \"Incom\", \"EXTP\", \"EXTIP\", \"KTGHP\", \"CSV\", "
                     "\"CSEP\", \"RINGM\", \"RINGS\") VALUES ('A4200', 'BE', 3, 9, 4, 1, ',', 5, 6)");
         },
         [](RawDb& db) {
             // The check widens Incom back to CHAR(100) and keeps every value inserted below,
             // including the non-default CSEP ','.
             EXPECT_EQ(db.columnType("KOZPONT.DB", "Incom"), "CHAR(100)");
             EXPECT_THAT(db.rows("SELECT \"Incom\", \"EXTP\", \"EXTIP\", \"KTGHP\", \"CSV\", \"CSEP\", \"RINGM\", "
                                 "\"RINGS\" FROM \"KOZPONT.DB\""),
                         ElementsAre(ElementsAre("BE", "3", "9", "4", "1", ",", "5", "6")));
         }},

        {"Kozpont53Columns", Where::Shared, "KOZPONT.DB", call(CHKDB_KOZP),
         [](RawDb& db, const CheckFn& current) {
             // Only the four newest columns are dropped.
             current("");
             dropColumns(db, "KOZPONT.DB", {"RINGS", "RINGM", "CSEP", "CSV"});
             db.exec(
                 "INSERT INTO \"KOZPONT.DB\" (\"Kozpont\", \"EXTP\", \"EXTIP\", \"KTGHP\") VALUES ('A4200', 3, 8, 4)");
         },
         [](RawDb& db) {
             // Unlike the 50-column case, RINGM and RINGS get 0 here, and no TEMP.DB copy is made.
             EXPECT_THAT(
                 db.rows("SELECT \"EXTIP\", \"KTGHP\", \"CSV\", \"CSEP\", \"RINGM\", \"RINGS\" FROM \"KOZPONT.DB\""),
                 ElementsAre(ElementsAre("8", "4", "0", ";", "0", "0")));
             EXPECT_FALSE(db.hasTable("TEMP.DB"));
         }},

        {"LogOldLayout", Where::Shared, "log.db", call(CHKDB_LOGDB),
         [](RawDb& db, const CheckFn&) {
             // Old log layout with separate date and time columns and a user name.
             db.exec("CREATE TABLE \"log.db\" (\"Nev\" CHAR(40), \"Datum\" DATE, \"Ido\" TIME, \"Event\" CHAR(250))");
             db.exec("INSERT INTO \"log.db\" VALUES ('ADMIN', '2003-05-01', '10:30:00', 'Belépés'), "
                     "(NULL, '2003-05-02', NULL, 'Indítás')");
         },
         [](RawDb& db) {
             // Datum and Ido are joined into DT, Nev becomes USR and Event becomes EVT.
             EXPECT_THAT(db.columns("log.db"), ElementsAre("DT", "USR", "EVT"));
             // A NULL Ido gives 00:00:00 in DT. A NULL Nev stays NULL.
             EXPECT_THAT(db.rows("SELECT * FROM \"log.db\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("2003-05-01 10:30:00", "ADMIN", "Belépés"),
                                     ElementsAre("2003-05-02 00:00:00", "NULL", "Indítás")));
         }},

        {"FilterWithoutTmobAndViewWithoutPins", Where::Shared, "filter.db",
         [](const std::string& f) {
             // Both checks run on the same folder, so this case covers two tables.
             CHKDB_FILTER(f.c_str());
             CHKDB_VIEW(f.c_str());
         },
         [](RawDb& db, const CheckFn& current) {
             // No rows are inserted. Only the restored columns are checked.
             current("");
             dropColumns(db, "filter.db", {"TMOB"});
             dropColumns(db, "view.db", {"PINS"});
         },
         [](RawDb& db) {
             EXPECT_EQ(db.one("SELECT quote(\"TMOB\") FROM \"filter.db\""), "NULL");
             EXPECT_EQ(db.one("SELECT quote(\"PINS\") FROM \"view.db\""), "NULL");
             // The re-added PINS column must get its BOOLEAN type back, not just exist.
             EXPECT_EQ(db.columnType("view.db", "PINS"), "BOOLEAN");
         }},

        {"BatmainOf61Columns", Where::Shared, "BATMAIN.DB", call(CHKDB_BATMAINDB),
         [](RawDb& db, const CheckFn& current) {
             // Dropping these 12 columns from the 73 the verify counts leaves the 61-column layout
             // the case name refers to.
             current("");
             dropColumns(db, "BATMAIN.DB",
                         {"PROFIL_ID", "IRANY", "IDOHATAR", "ERTIDO_KAPCS", "EGYSEG_BONT", "ELOFIZ", "ELOF_TIP",
                          "ELOF_MOD", "DESCRIPTION", "EXPORT_TYPE", "SYS_ID", "OVERWRITE"});
             // A SYS.DBF of its own is made here so that SYS_ID can be looked up by system name.
             db.exec("CREATE TABLE \"SYS.DBF\" (\"SysName\" CHAR(20), \"Sys_ID\" DECIMAL(11))");
             db.exec("INSERT INTO \"SYS.DBF\" VALUES ('Központ', 5), ('Telep', 6)");
             db.exec("INSERT INTO \"BATMAIN.DB\" (\"ID\", \"SYSTEM\") VALUES (1, 'Telep'), (2, 'Nincs ilyen')");
         },
         [](RawDb& db) {
             EXPECT_EQ(db.columns("BATMAIN.DB").size(), 73u);
             // 'Telep' maps to Sys_ID 6, and an unknown name leaves SYS_ID NULL. EGYSEG_BONT
             // becomes 1, OVERWRITE and PROFIL_ID 0, and DESCRIPTION NULL.
             EXPECT_THAT(db.rows("SELECT \"ID\", \"SYS_ID\", \"EGYSEG_BONT\", \"OVERWRITE\", \"PROFIL_ID\", "
                                 "\"DESCRIPTION\" FROM \"BATMAIN.DB\" ORDER BY rowid"),
                         ElementsAre(ElementsAre("1", "6", "1", "0", "0", "NULL"),
                                     ElementsAre("2", "NULL", "1", "0", "0", "NULL")));
         }},

        {"TariffOlderLayout", Where::Shared, "tblDij.db", call(CHKDB_IMPTAB),
         [](RawDb& db, const CheckFn&) {
             // VALID sits fifth in this layout and is part of the composite key.
             db.exec("CREATE TABLE \"tblDij.db\" (\"Szolg_ID\" INTEGER, \"Pr_ID\" INTEGER, \"ID\" CHAR(4), "
                     "\"DESR\" CHAR(20), \"VALID\" DATE, \"A0\" FLOAT, \"I0\" FLOAT, \"Egyseghossz\" INTEGER, "
                     "\"ZONAK\" CHAR(48), PRIMARY KEY (\"Szolg_ID\", \"Pr_ID\", \"VALID\"))");
             db.exec("INSERT INTO \"tblDij.db\" VALUES (1, 1, 'H1', 'Helyi', '3000-01-01', 1.5, 2.25, 60, '111'), "
                     "(1, 2, 'N1', 'Nemzetközi', '2023-12-31', 0, 99.5, 30, NULL)");
         },
         [](RawDb& db) {
             // VALID is moved to the third column and the key keeps its three columns. The new
             // DIJCSOP column is 0 on every row.
             EXPECT_EQ(db.columns("tblDij.db")[2], "VALID");
             EXPECT_THAT(db.keyColumns("tblDij.db"), ElementsAre("Szolg_ID", "Pr_ID", "VALID"));
             EXPECT_THAT(db.rows("SELECT \"Pr_ID\", \"ID\", \"VALID\", \"A0\", \"I0\", \"Egyseghossz\", \"DIJCSOP\" "
                                 "FROM \"tblDij.db\" ORDER BY \"Pr_ID\""),
                         ElementsAre(ElementsAre("1", "H1", "3000-01-01", "1.5", "2.25", "60", "0"),
                                     ElementsAre("2", "N1", "2023-12-31", "0", "99.5", "30", "0")));
             // The two old rows are also kept in tblDij_bak.db.
             EXPECT_EQ(db.one("SELECT count(*) FROM \"tblDij_bak.db\""), "2");
         }},

        {"DijcsopWithoutSapKod", Where::Shared, "DIJCSOP.DB", call(CHKDB_DIJCSOP),
         [](RawDb& db, const CheckFn&) {
             // This layout has no SAP_KOD column; the existing row must get NULL in the new third
             // column.
             db.exec("CREATE TABLE \"DIJCSOP.DB\" (\"ID\" INTEGER, \"Nev\" CHAR(40))");
             db.exec("INSERT INTO \"DIJCSOP.DB\" VALUES (0, '-------')");
         },
         [](RawDb& db) {
             EXPECT_THAT(db.rows("SELECT * FROM \"DIJCSOP.DB\""), ElementsAre(ElementsAre("0", "-------", "NULL")));
         }},

        {"ReclogOldLayout", Where::Shared, "reclog.db", call(CHKDB_RECLOG),
         [](RawDb& db, const CheckFn&) {
             // Old layout with the English column names Message and FILE.
             db.exec("CREATE TABLE \"reclog.db\" (\"Datum\" TIMESTAMP, \"Rekord\" INTEGER, \"Kozpont\" CHAR(20), "
                     "\"Message\" CHAR(60), \"FILE\" CHAR(12))");
             db.exec("INSERT INTO \"reclog.db\" VALUES ('2004-01-02 03:04:05', 12, 'A4200', 'Letöltve', 'tele.dat')");
         },
         [](RawDb& db) {
             // Message is renamed Uzenet and FILE is renamed FILE_NEV. Values stay in place.
             EXPECT_THAT(db.columns("reclog.db"), ElementsAre("Datum", "Rekord", "Kozpont", "Uzenet", "FILE_NEV"));
             EXPECT_THAT(db.rows("SELECT * FROM \"reclog.db\""),
                         ElementsAre(ElementsAre("2004-01-02 03:04:05", "12", "A4200", "Letöltve", "tele.dat")));
         }},

        {"QxwOlderLayoutWithTime", Where::Shared, "qxw640.dbf", call(CHKDB_QXW640),
         [](RawDb& db, const CheckFn& current) {
             // Swaps the current Ido column for an older TIME column holding the same text.
             current("");
             db.exec("ALTER TABLE \"qxw640.dbf\" ADD COLUMN \"TIME\" CHAR(5)");
             db.exec("UPDATE \"qxw640.dbf\" SET \"TIME\" = '23:15'");
             // reachesCurrent is false for this case, so only the value is checked and the layouts
             // are not compared. The verify reads the value through the name IDO.
             dropColumns(db, "qxw640.dbf", {"Ido"});
         },
         [](RawDb& db) { EXPECT_EQ(db.one("SELECT \"IDO\" FROM \"qxw640.dbf\""), "23:15"); }, false},

        {"CumulativeTotalsWithoutMagan", Where::Site, "gongy.dbf",
         [](const std::string& f) { CHKDB_GONGY(f.c_str(), "gongy.dbf", false); },
         [](RawDb& db, const CheckFn&) {
             // The check leaves this table with no rows, so its old row is not kept.
             db.exec("CREATE TABLE \"gongy.dbf\" (\"egyseg\" CHAR(12), \"MOBIL\" CHAR(25), \"MOB_ND\" DECIMAL(20,4))");
             db.exec("INSERT INTO \"gongy.dbf\" VALUES ('E1', NULL, 1)");
         },
         [](RawDb& db) { EXPECT_EQ(db.one("SELECT count(*) FROM \"gongy.dbf\""), "0"); }},

        {"WorkTableOfOlderLayoutKept", Where::Site, "munka.dbf",
         [](const std::string& f) { CHKDB_MUNKA(f.c_str(), "munka.dbf", false); },
         [](RawDb& db, const CheckFn&) {
             // The check accepts this two-column layout and leaves it as it is, rows included; the
             // false below skips the layout comparison.
             db.exec("CREATE TABLE \"munka.dbf\" (\"EXT\" CHAR(12), \"DDATE\" DATE)");
             db.exec("INSERT INTO \"munka.dbf\" VALUES ('100', '2024-01-01')");
         },
         [](RawDb& db) {
             EXPECT_THAT(db.columns("munka.dbf"), ElementsAre("EXT", "DDATE"));
             EXPECT_EQ(db.one("SELECT count(*) FROM \"munka.dbf\""), "1");
         },
         false},

        {"CodeTablesWithoutTheirKeys", Where::Shared, "kodbelf.db", call(CHKDB_KODOKDB),
         [](RawDb& db, const CheckFn& current) {
             // Replaces the current table with one that has no key. Its rows are out of key order
             // and it has an extra index on HELY_ID.
             current("");
             db.exec("DROP TABLE \"kodbelf.db\"");
             db.exec("CREATE TABLE \"kodbelf.db\" (\"KORZET\" CHAR(4), \"TOL\" CHAR(7), \"HELY_ID\" INTEGER)");
             db.exec(
                 "INSERT INTO \"kodbelf.db\" VALUES ('1', '2000000', 5), ('1', '1000000', 4), ('22', '1000000', 6)");
             db.exec("CREATE INDEX \"kodbelf.db$hely\" ON \"kodbelf.db\" (\"HELY_ID\")");
         },
         [](RawDb& db) {
             // KORZET and TOL become the key, all three rows survive, and the extra hely index is
             // kept.
             EXPECT_THAT(db.keyColumns("kodbelf.db"), ElementsAre("KORZET", "TOL"));
             EXPECT_THAT(db.rows("SELECT * FROM \"kodbelf.db\" ORDER BY \"KORZET\", \"TOL\""),
                         ElementsAre(ElementsAre("1", "1000000", "4"), ElementsAre("1", "2000000", "5"),
                                     ElementsAre("22", "1000000", "6")));
             EXPECT_THAT(db.indexes("kodbelf.db"), ElementsAre("hely(hely_id)"));
         }},

        {"MellekIndexesLostOrChanged", Where::Site, "mellek.dbf", call(CHKDB_MELLEK),
         [](RawDb& db, const CheckFn& current) {
             // Removes the csoport index and reuses the mellek index name for an index on Nev.
             current("");
             db.exec("DROP INDEX \"mellek.dbf$csoport\"");
             db.exec("DROP INDEX \"mellek.dbf$mellek\"");
             db.exec("CREATE INDEX \"mellek.dbf$mellek\" ON \"mellek.dbf\" (\"Nev\")");
             // MIdoKezd is left out, so it starts as NULL.
             db.exec("INSERT INTO \"mellek.dbf\" (\"Mellek\", \"Nod\", \"MIdoBef\") VALUES ('100', 2, 3600)");
         },
         [](RawDb& db) {
             // Both indexes are back with their proper columns. The row's MIdoKezd stays NULL, so
             // the check does not fill existing NULLs here.
             EXPECT_THAT(db.indexes("mellek.dbf"), ElementsAre("csoport(csoport)", "mellek(mellek)"));
             EXPECT_THAT(db.rows("SELECT \"Nod\", \"MIdoKezd\", \"MIdoBef\" FROM \"mellek.dbf\""),
                         ElementsAre(ElementsAre("2", "NULL", "3600")));
         }},
    };
    return all;
}

// Fixture on top of CheckTest, which supplies site(), shared(), temp_, the message list and
// dump().
class Upgrade : public CheckTest, public ::testing::WithParamInterface<UpgradeCase> {
protected:
    // Site and SiteDat cases both run their check against the site folder.
    std::string checkFolder() const { return GetParam().where == Where::Shared ? shared() : site(); }
    std::string tableFolder() const
    {
        // SiteDat tables are opened in the DAT subfolder, not in the folder the check is given.
        return GetParam().where == Where::SiteDat ? temp_.sub("_data/SITE1/DAT") : checkFolder();
    }
};

TEST_P(Upgrade, ReachesTheCurrentLayoutKeepingItsRows)
{
    // A reference into the static vector from cases().
    const UpgradeCase& c = GetParam();
    {
        // The RawDb lives in its own block, so it is destroyed before the first check of the
        // upgrade runs.
        RawDb db(tableFolder());
        // Any folder passed by makeOld is ignored. The current layout is always built in the real
        // check folder.
        c.makeOld(db, [&](const std::string&) { c.check(checkFolder()); });
    }
    // Drops any messages from building the current layout inside makeOld, so only the upgrade's
    // own messages are checked.
    clearMessages();
    c.check(checkFolder());
    EXPECT_THAT(messages(), IsEmpty());
    {
        RawDb db(tableFolder());
        c.verify(db);
        // The fresh table is made in an empty folder and compared by column names and types only.
        if (c.reachesCurrent) {
            // For SiteDat cases, freshDb opens fresh.path() itself and not its DAT subfolder, so
            // those cases give a currentLayout that makes the table directly in that folder.
            klv::testing::TempFolder fresh;
            (c.currentLayout ? c.currentLayout : c.check)(fresh.path());
            RawDb freshDb(fresh.path());
            EXPECT_EQ(layoutOf(db, c.table), layoutOf(freshDb, c.table));
        }
    }

    // The snapshot is taken after the upgrade, so the second check must change nothing and report
    // nothing.
    const std::string before = dump(tableFolder());
    c.check(checkFolder());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(dump(tableFolder()), before);
}

// The name generator returns each case's name, which forms the end of the test's full name.
INSTANTIATE_TEST_SUITE_P(OldLayouts, Upgrade, ::testing::ValuesIn(cases()),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
