// The site table check's run of every check, on empty folders: every table with its seed rows,
// no message; a second run changes nothing.

#include "common/clock.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/tests/dbtestkit.h"

#include <gmock/gmock.h>

using namespace dbtest;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// What the desktop program runs: the main window's own checks, the site table at the first
// activation with its first site, then the site table check in its fixed order.
void firstStart(const std::string& C)
{
    // The log, the users and levels, the invoice definitions and the site table are checked in the
    // shared folder before any site table.
    CHKDB_LOGDB(C.c_str());
    CHKDB_PPPDSCR(C.c_str());
    CHKDB_SZLADEF(C.c_str());
    CHKDB_SYSDBF(C.c_str());
}

// S is the site folder and C the shared one. One check makes both gyujto.dbf and gyujti.dbf under
// different file names, and the users' check runs again here after firstStart.
void createDb(const std::string& site, const std::string& shared)
{
    const char* S = site.c_str();
    const char* C = shared.c_str();
    CHKDB_MUNKA(S, "munka.dbf", false);
    CHKDB_GYUJTOK(S, "gyujto.dbf", false);
    CHKDB_GYUJTOK(S, "gyujti.dbf", false);
    CHKDB_FILTER(C);
    CHKDB_FILTNOD(C);
    CHKDB_VIEW(C);
    CHKDB_INFO(S, "gyujto.db");
    CHKDB_INFO(S, "gyujti.db");
    CHKDB_GONGY(S, "gongy.dbf", false);
    CHKDB_KKRT(S);
    CHKDB_BATMAINDB(C);
    CHKDB_BATUNITDB(C);
    CHKDB_BATMAILDB(C);
    CHKDB_BATNODSDB(C);
    CHKDB_BATFILEDB(C);
    CHKDB_HOTEL(S);
    CHKDB_DISCNT(S);
    CHKDB_MELLEK(S);
    CHKDB_CSOPORT(S, "Helyi", 0);
    CHKDB_COGRP(S, "Helyi", "", 0);
    CHKDB_ACCOUNT(S);
    CHKDB_PIN(S);
    CHKDB_PABX(S);
    CHKDB_SZOLGDB(C);
    CHKDB_KODOKDB(C);
    CHKDB_HELYNEVDB(C);
    CHKDB_CSOMDB(C);
    CHKDB_IMPTAB(C);
    CHKDB_UGYFEL(S);
    CHKDB_TELSZCSOP(S);
    CHKDB_PPPDSCR(C);
    CHKDB_DIJCSOP(C);
    CHKDB_ZONEV(C);
    CHKDB_KOZP(C);
    // On failure the data conversion writes its reason into this buffer, which the assertion
    // prints.
    char error[256];
    // In this void function a failed ASSERT returns from createDb only, so CHKDB_LSTCONV is then
    // skipped.
    ASSERT_TRUE(CHKDB_DATCONV(S, error, sizeof error)) << error;
    CHKDB_LSTCONV(S);
}

struct Expected {
    bool inSite;  // else in the shared folder
    const char* table;
    // The counts come from the layouts, so tblDij.db's 34 equals the tariffColumns count and
    // tblZName.DB's 10 rows are its seed.
    int columns;
    int rows;
    std::vector<std::string> key;
    std::vector<std::string> indexes;
};

const std::vector<Expected>& expectedTables()
{
    static const std::vector<Expected> t{
        {true, "munka.dbf", 24, 0, {}, {}},
        {true, "gyujto.dbf", 22, 0, {}, {}},
        {true, "gyujti.dbf", 22, 0, {}, {}},
        {true, "gyujto.db", 20, 1, {}, {}},
        {true, "gyujti.db", 20, 1, {}, {}},
        {true, "gongy.dbf", 31, 0, {}, {}},
        {true, "kkrt.dbf", 15, 0, {}, {"egyseg(egyseg)"}},
        {true, "hotel13.db", 3, 0, {}, {}},
        {true, "DISCNT.DBF", 6, 0, {}, {}},
        {true, "mellek.dbf", 15, 0, {}, {"csoport(csoport)", "mellek(mellek)"}},
        {true, "CSOPORT.DBF", 16, 1, {}, {"kod(kod)", "parent(parent)"}},
        {true, "COGRP.DB", 11, 1, {"id"}, {}},
        {true, "account.dbf", 3, 0, {}, {"kod(kod)"}},
        {true, "pinkod.dbf", 12, 0, {}, {"id(id)", "kod(kod)"}},
        {true, "PABX4.DBF", 12, 0, {}, {"csop(csop)", "port(port)"}},
        {true, "UGYFEL.DBF", 5, 0, {}, {"telsz(telszam)"}},
        {true, "TSZCS.DBF", 3, 0, {}, {}},
        {false, "SYS.DBF", 37, 1, {}, {}},
        {false, "log.db", 3, 0, {}, {}},
        {false, "ppp.db", 3, 0, {}, {}},
        {false, "dscr.db", 2, 10, {}, {}},
        {false, "szladef.db", 4, 1, {}, {}},
        {false, "szlafej.db", 14, 0, {}, {}},
        {false, "szlasor.db", 11, 0, {}, {}},
        {false, "filter.db", 31, 1, {}, {}},
        {false, "filtnod.db", 2, 1, {}, {}},
        {false, "filtco.db", 2, 0, {}, {}},
        {false, "view.db", 38, 1, {}, {}},
        {false, "BATMAIN.DB", 73, 0, {}, {}},
        {false, "BATUNIT.DB", 2, 0, {}, {}},
        {false, "BATMAIL.DB", 2, 0, {}, {}},
        {false, "BATMAILS.DB", 2, 0, {}, {}},
        {false, "BATNODS.DB", 2, 0, {}, {}},
        {false, "BATFILE.DB", 2, 0, {}, {}},
        {false, "szolg.db", 3, 0, {"SZ_AZON"}, {"sz_kod(sz_kod)"}},
        {false, "szolgx.db", 2, 0, {}, {}},
        {false, "szolgn.db", 2, 0, {"Szolg_id"}, {}},
        {false, "kodok.db", 2, 0, {"KOD"}, {}},
        {false, "kodnvar.db", 2, 0, {"KOD"}, {}},
        {false, "kodbelf.db", 3, 0, {"KORZET", "TOL"}, {}},
        {false, "helynev.db", 2, 0, {"Hely_ID"}, {}},
        {false, "csomag.db", 5, 0, {"Hely_ID", "SP_ID"}, {}},
        {false, "tblDij.db", 34, 0, {"Szolg_ID", "Pr_ID", "VALID"}, {}},
        {false, "DIJCSOP.DB", 3, 1, {}, {}},
        {false, "tblZName.DB", 2, 10, {}, {}},
        {false, "KOZPONT.DB", 57, 0, {}, {}},
    };
    return t;
}

// The parameter chooses single-site mode, true, or the split folders, false.
class CreateOrder : public CheckTest, public ::testing::WithParamInterface<bool> {
protected:
    // Single-site installations check the shared folder as their site folder.
    std::string siteFolder() const { return GetParam() ? shared() : site(); }

    void runAll()
    {
        firstStart(shared());
        // A site row is inserted only while SYS.DBF is empty, so the second run adds none and the
        // dump stays equal. Each RawDb here is a temporary that opens and closes its own
        // connection.
        if (RawDb(shared()).one("SELECT count(*) FROM \"SYS.DBF\"") == "0")
            RawDb(shared()).exec("INSERT INTO \"SYS.DBF\" (\"SysName\", \"Nod\", \"TIPUS\", \"Sys_ID\") "
                                 "VALUES ('Helyi', '00', 'A4200', 0)");
        createDb(siteFolder(), shared());
    }
};

TEST_P(CreateOrder, EmptyFoldersGetEveryTableWithoutAMessage)
{
    runAll();
    EXPECT_THAT(messages(), IsEmpty());

    RawDb siteDb(siteFolder());
    RawDb sharedDb(shared());
    for (const Expected& e : expectedTables()) {
        SCOPED_TRACE(e.table);
        RawDb& db = e.inSite ? siteDb : sharedDb;
        // A missing table stops the whole test, and SCOPED_TRACE names the table.
        ASSERT_TRUE(db.hasTable(e.table));
        EXPECT_EQ(static_cast<int>(db.columns(e.table).size()), e.columns);
        EXPECT_EQ(db.one("SELECT count(*) FROM \"" + std::string(e.table) + "\""), std::to_string(e.rows));
        EXPECT_THAT(db.keyColumns(e.table), ElementsAreArray(e.key));
        EXPECT_THAT(db.indexes(e.table), ElementsAreArray(e.indexes));
    }
    const size_t expectedCount = expectedTables().size();
    // Besides the tables, each store file with ruled tables holds the two the rules read.
    for (RawDb* db : {&siteDb, &sharedDb}) {
        EXPECT_TRUE(db->hasTable("text form"));
        EXPECT_TRUE(db->hasTable("text fold"));
    }
    const std::string tableCount =
        "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT IN ('text form', 'text fold')";
    // In single-site mode every expected table is in the one file. Otherwise the two counts are
    // summed, and the hasTable checks above catch a table in the wrong folder.
    if (GetParam())
        EXPECT_EQ(sharedDb.one(tableCount), std::to_string(expectedCount));
    else
        EXPECT_EQ(std::stoi(siteDb.one(tableCount)) + std::stoi(sharedDb.one(tableCount)),
                  static_cast<int>(expectedCount));
}

TEST_P(CreateOrder, SecondRunChangesNoRowAndNoLayout)
{
    runAll();
    // In single-site mode the same folder is dumped twice. Both runs are compared the same way, so
    // the texts still match.
    const std::string before = dump(shared()) + dump(site());
    clearMessages();
    // The clock moves one day, so any check that stamps the time into a row or layout would show
    // in the dump.
    klv::Clock::setNow(klv::DateTime{{2024, 3, 16}, klv::Time::fromHms(8, 0, 0)});
    runAll();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(dump(shared()) + dump(site()), before);
}

// Each parameter gets a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Folders, CreateOrder, ::testing::Values(false, true),
                         [](const auto& testCase) { return testCase.param ? "SingleSite" : "SiteAndShared"; });

}  // namespace
