// Seed rows, arguments, handlers and their prefixes, index dropping and the units of work that
// must not be left half done.

#include "dbstru/klvdbstru.h"
#include "dbstru/tests/dbtestkit.h"
#include "platform/store/dberror.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

using Run = std::function<void(const std::string& folder)>;

// ---- seed rows --------------------------------------------------------------------------------

struct SeedCase {
    // One case of the seed test: name labels the trace, check creates the table in the folder it
    // is given, and table and rows name the table read back and the rows it must hold, every value
    // as text with NULL spelled NULL.
    const char* name;
    Run check;
    const char* table;
    Rows rows;  // SELECT * in physical order
};

// Returns n copies of v, used to spell long runs of equal column values such as the twenty ones in
// the view row.
std::vector<std::string> repeat(const std::string& v, int n)
{
    return std::vector<std::string>(static_cast<size_t>(n), v);
}

// Concatenates the parts in the order given, so join({{"a"}, {"b", "c"}}) yields a, b, c; expected
// rows are assembled from such runs.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SeedRows, NewTablesHoldTheirSeedRows)
{
    // Expected value of the date-time columns seeded in the list info row and the Default filter
    // row.
    const std::string now = "2024-03-15 10:20:30";
    std::vector<std::string> view;
    // The view.db row is 0 through 16 (17 values), then twenty ones and a final zero, 38 columns
    // in all.
    for (int i = 0; i <= 16; ++i)
        view.push_back(std::to_string(i));
    view = join({view, repeat("1", 20), {"0"}});
    Rows levels, zones;
    // Ten level rows, 1 through 10, each with a NULL description.
    for (int i = 1; i <= 10; ++i)
        levels.push_back({std::to_string(i), "NULL"});
    // Ten zone rows, 0 through 9, each named "Zona " plus its number.
    for (int i = 0; i <= 9; ++i)
        zones.push_back({std::to_string(i), "Zona " + std::to_string(i)});

    // The cost centre name is cut to its first 30 characters, ending in "am", and the accented
    // letters count as one character each; the view case needs the filter table first because
    // view.db holds a row per filter profile.
    const std::vector<SeedCase> cases{
        {"list info",
         [](const std::string& f) { CHKDB_INFO(f.c_str(), "gyujto.db"); },
         "gyujto.db",
         {join({{"NULL", "NULL", now, now, "00:00:00", "23:59:00", "0", "0", "0", "0"}, repeat("1", 9), {"0"}})}},
        {"cost centre root, name cut to its column",
         [](const std::string& f) { CHKDB_CSOPORT(f.c_str(), "Nagyon hosszú telephelynév, ami nem fér el", 7); },
         "CSOPORT.DBF",
         {{"Nagyon hosszú telephelynév, am", "NULL", "NULL", "NULL", "K", "7", "NULL", "0", "NULL", "NULL", "0", "0",
           "0", "0", "NULL", "1"}}},
        {"trunk group root",
         [](const std::string& f) { CHKDB_COGRP(f.c_str(), "Központ", "06", 7); },
         "COGRP.DB",
         {{"0", "-1", "Központ", "7", "0", "0", "0", "0", "0", "0", "06"}}},
        {"level descriptions", [](const std::string& f) { CHKDB_PPPDSCR(f.c_str()); }, "dscr.db", levels},
        {"charge groups",
         [](const std::string& f) { CHKDB_DIJCSOP(f.c_str()); },
         "DIJCSOP.DB",
         {{"0", "-------", "NULL"}}},
        {"zone names", [](const std::string& f) { CHKDB_ZONEV(f.c_str()); }, "tblZName.DB", zones},
        {"invoice defaults",
         [](const std::string& f) { CHKDB_SZLADEF(f.c_str()); },
         "szladef.db",
         {{"8", "NULL", "NULL", "A számla közvetített szolgáltatást tartalmaz."}}},
        {"filter profile",
         [](const std::string& f) { CHKDB_FILTER(f.c_str()); },
         "filter.db",
         {{"Default", "0", now, now, "0", "86399", "1", "0", "0", "1", "0", "1", "0", "1", "0", "1",
           "0",       "0", "1", "1", "1", "1",     "1", "1", "0", "0", "0", "0", "0", "0", "1"}}},
        {"column view",
         [](const std::string& f) {
             // FILTER seeds the Default profile with id 0, which the single view row belongs to.
             CHKDB_FILTER(f.c_str());
             CHKDB_VIEW(f.c_str());
         },
         "view.db",
         {view}},
    };
    // Each case runs against its own fixture, and so in its own shared folder, so the tables one
    // case creates are not present when the next case runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // testing::Test leaves TestBody pure virtual, so an empty override is needed before a
        // CheckTest can be built here outside the test runner.
        struct Fixture : CheckTest {
            void TestBody() override {}
        } env;
        c.check(env.shared());
        // An empty message list shows the check reported no error while creating and seeding its
        // table.
        EXPECT_THAT(env.messages(), IsEmpty());
        // ORDER BY rowid gives the insertion order the rows field expects, and the table name is
        // quoted because names like "gyujto.db" contain a dot.
        EXPECT_THAT(RawDb(env.shared()).rows("SELECT * FROM \"" + std::string(c.table) + "\" ORDER BY rowid"),
                    ElementsAreArray(c.rows));
    }
}

// A plain fixture name so the TEST_F tests below share CheckTest's folders and message list.
class Checks : public CheckTest {};

TEST_F(Checks, ReadOutProgramSettingsKeepTheFolderTheyWereCheckedIn)
{
    // The Path column must hold exactly the folder string passed in, trailing separator included,
    // as the comparison with shared() shows.
    CHKDB_QXW640(shared().c_str());
    EXPECT_THAT(
        RawDb(shared()).rows("SELECT \"Path\", \"Dial\", \"Speed\", \"LogSize\", \"CanClose\" FROM \"qxw640.dbf\""),
        ElementsAre(ElementsAre(shared(), "QX640", "19200", "1000", "1")));
}

TEST_F(Checks, EveryProfileCoversEverySiteNode)
{
    RawDb db(shared());
    CHKDB_SYSDBF(shared().c_str());
    // Four site nodes: two numeric ('01' and ' 7'), one with a letter, and one NULL.
    db.exec("INSERT INTO \"SYS.DBF\" (\"SysName\", \"Nod\") VALUES ('Egy', '01'), ('Betűs', 'A1'), ('Hét', ' 7'), "
            "('Üres', NULL)");
    CHKDB_FILTER(shared().c_str());
    // A second profile with id 3, next to the Default profile 0 that FILTER seeded.
    db.exec("INSERT INTO \"filter.db\" (\"Profile\", \"Prof_ID\") VALUES ('Saját', 3)");
    // FILTNOD runs after both inserts, so it sees two profiles and four nodes.
    CHKDB_FILTNOD(shared().c_str());
    CHKDB_VIEW(shared().c_str());
    EXPECT_THAT(messages(), IsEmpty());
    // Each profile gets one row per node, in insert order: '01' becomes 1 and ' 7' becomes 7,
    // while 'A1' and NULL, which are not numbers, become -1; 2 profiles times 4 nodes gives 8
    // rows.
    EXPECT_THAT(db.rows("SELECT * FROM \"filtnod.db\" ORDER BY rowid"),
                ElementsAre(ElementsAre("0", "1"), ElementsAre("0", "-1"), ElementsAre("0", "7"),
                            ElementsAre("0", "-1"), ElementsAre("3", "1"), ElementsAre("3", "-1"),
                            ElementsAre("3", "7"), ElementsAre("3", "-1")));
    // No rows are seeded into filtco.db.
    EXPECT_EQ(db.one("SELECT count(*) FROM \"filtco.db\""), "0");
    // VIEW adds one view row per profile, here for 0 and 3.
    EXPECT_EQ(db.one("SELECT group_concat(\"PROF_ID\") FROM \"view.db\""), "0,3");
}

// ---- upkeep of existing tables -----------------------------------------------------------------

TEST_F(Checks, RowsAddedLaterGetTheirUpkeepValues)
{
    // These tables live in the site folder, not the shared one.
    RawDb db(site());
    CHKDB_PIN(site().c_str());
    CHKDB_PABX(site().c_str());
    CHKDB_CSOPORT(site().c_str(), "Helyi", 0);
    CHKDB_COGRP(site().c_str(), "Helyi", "", 0);
    // Rows inserted with only some columns set; the second round of checks below must fill in the
    // upkeep values.
    db.exec("INSERT INTO \"pinkod.dbf\" (\"Kod\") VALUES ('1234')");
    db.exec("INSERT INTO \"PABX4.DBF\" (\"Port\", \"Valid\") VALUES ('01001', '2020-05-31'), ('01002', NULL)");
    db.exec("INSERT INTO \"CSOPORT.DBF\" (\"Kod\", \"Nev\") VALUES ('K1', 'Első')");
    db.exec("INSERT INTO \"COGRP.DB\" (\"id\", \"N_lim_max\") VALUES (5, 100)");
    // The same four checks again, now over tables that already exist and hold the rows just
    // inserted.
    CHKDB_PIN(site().c_str());
    CHKDB_PABX(site().c_str());
    CHKDB_CSOPORT(site().c_str(), "Helyi", 0);
    CHKDB_COGRP(site().c_str(), "Helyi", "", 0);
    EXPECT_THAT(messages(), IsEmpty());
    // A NULL Valid becomes 3000-01-01.
    EXPECT_EQ(db.one("SELECT \"Valid\" FROM \"pinkod.dbf\""), "3000-01-01");
    // An existing date (2020-05-31) is kept and only the NULL one is filled.
    EXPECT_EQ(db.one("SELECT group_concat(\"Valid\") FROM \"PABX4.DBF\""), "2020-05-31,3000-01-01");
    // The limits left NULL become 0 and Aktiv becomes 1.
    EXPECT_THAT(db.rows("SELECT \"N_lim_min\", \"H_lim_max\", \"Aktiv\" FROM \"CSOPORT.DBF\" WHERE \"Kod\" = 'K1'"),
                ElementsAre(ElementsAre("0", "0", "1")));
    // An N_lim_max already set to 100 is kept while the empty N_lim_min becomes 0.
    EXPECT_THAT(db.rows("SELECT \"N_lim_min\", \"N_lim_max\" FROM \"COGRP.DB\" WHERE \"id\" = 5"),
                ElementsAre(ElementsAre("0", "100")));
}

// ---- work tables and their arguments ---------------------------------------------------------

TEST_F(Checks, WorkTablesAreKeptOrMadeAnew)
{
    RawDb db(site());
    CHKDB_GYUJTOK(site().c_str(), "gyujt2.dbf", false);
    CHKDB_GONGY(site().c_str(), "gongy.dbf", false);
    CHKDB_INFO(site().c_str(), "gyujt2.db");
    // One row in each table and an LT value, so the second round can show whether the tables were
    // kept.
    db.exec("INSERT INTO \"gyujt2.dbf\" (\"EXT\") VALUES ('1'); INSERT INTO \"gongy.dbf\" (\"egyseg\") VALUES ('E');"
            "UPDATE \"gyujt2.db\" SET \"LT\" = 'E'");

    // With the flag false an existing work table is kept with its rows, and INFO keeps its single
    // row and the LT value E.
    CHKDB_GYUJTOK(site().c_str(), "gyujt2.dbf", false);
    CHKDB_GONGY(site().c_str(), "gongy.dbf", false);
    CHKDB_INFO(site().c_str(), "gyujt2.db");
    EXPECT_EQ(db.one("SELECT count(*) FROM \"gyujt2.dbf\""), "1");
    EXPECT_EQ(db.one("SELECT count(*) FROM \"gongy.dbf\""), "1");
    EXPECT_EQ(db.one("SELECT \"LT\" || count(*) FROM \"gyujt2.db\""), "E1");

    // With the flag true the same tables are made anew and come back empty.
    CHKDB_GYUJTOK(site().c_str(), "gyujt2.dbf", true);
    CHKDB_GONGY(site().c_str(), "gongy.dbf", true);
    EXPECT_EQ(db.one("SELECT count(*) FROM \"gyujt2.dbf\""), "0");
    EXPECT_EQ(db.one("SELECT count(*) FROM \"gongy.dbf\""), "0");
    EXPECT_THAT(messages(), IsEmpty());
}

// One argument case: the call gets site(), messagePrefixes must match the messages one for one and
// in order, and folder plus table name where a table must appear.
struct ArgumentCase {
    const char* name;
    std::function<void(const std::string& site)> call;
    std::vector<std::string> messagePrefixes;  // one message each
    const char* folder;                        // under the site folder, "" for the site folder itself
    const char* table;                         // expected there afterwards, "" for none
};

TEST_F(Checks, FolderAndTableArguments)
{
    // Creates the DAT sub folder so the sub folder cases can land there; LST is left absent for
    // the missing sub folder case.
    temp_.sub("_data/SITE1/DAT");
    // A missing trailing slash is accepted, both backslash and slash separate folders, and a
    // folder name in another case matches DAT; names leading upward, absolute names and a null
    // name are rejected without writing, and missing folders are reported.
    const std::vector<ArgumentCase> cases{
        {"folder without its slash",
         [](const std::string& s) { CHKDB_MELLEK(s.substr(0, s.size() - 1).c_str()); },
         {},
         "",
         "mellek.dbf"},
        {"table in a sub folder",
         [](const std::string& s) { CHKDB_MUNKA(s.c_str(), "DAT\\TO240300.dbf", false); },
         {},
         "DAT/",
         "TO240300.dbf"},
        {"sub folder in another case",
         [](const std::string& s) { CHKDB_MUNKA(s.c_str(), "dat/TI240300.dbf", false); },
         {},
         "DAT/",
         "TI240300.dbf"},
        {"table leading out of the folder",
         [](const std::string& s) { CHKDB_MUNKA(s.c_str(), "..\\kint.dbf", false); },
         {"..\\kint.dbf: Invalid table name"},
         "",
         ""},
        {"absolute table name",
         [](const std::string& s) { CHKDB_GYUJTOK(s.c_str(), "/tmp/kint.dbf", false); },
         {"/tmp/kint.dbf: Invalid table name"},
         "",
         ""},
        {"no table name",
         [](const std::string& s) { CHKDB_INFO(s.c_str(), nullptr); },
         {": Invalid table name"},
         "",
         ""},
        {"missing folder",
         [](const std::string& s) { CHKDB_ACCOUNT((s + "nincs/").c_str()); },
         {"Account.dbf: Folder does not exist"},
         "",
         ""},
        {"missing sub folder",
         [](const std::string& s) { CHKDB_MUNKA(s.c_str(), "LST\\lista.dbf", false); },
         {"LST\\lista.dbf: Folder does not exist"},
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the list so each case sees only its own messages.
        clearMessages();
        c.call(site());
        const auto texts = messages();
        // ASSERT ends the case before texts is indexed when the count is wrong.
        ASSERT_EQ(texts.size(), c.messagePrefixes.size());
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_THAT(texts[i], StartsWith(c.messagePrefixes[i]));
        // An empty table name means the case expects no table to be checked.
        if (*c.table) {
            // folder is appended to site(), so "DAT/" opens the store in the sub folder.
            EXPECT_TRUE(RawDb(site() + c.folder).hasTable(c.table));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(shared() + "kalvora.sqlite"));  // nothing went up a folder
}

// ---- handlers: which tables a failure leaves for the next call --------------------------------

struct HandlerCase {
    // name labels the trace, check is the exported check, prefix is what the single message must
    // start with, created lists tables still made after the failure, and leftAlone lists tables
    // that must not exist because the failing handler also covers them.
    const char* name;
    const char* blocker;  // a view of this name stands where a table belongs
    void (*check)(const char*);
    const char* prefix;
    std::vector<const char*> created;
    std::vector<const char*> leftAlone;
};

TEST(Handlers, AFailureShowsItsPrefixOnceAndSkipsWhatItsHandlerCovers)
{
    // Blocking kodok.db also stops kodnvar.db and kodbelf.db, while szolg has a handler per table
    // so szolgx.db and szolgn.db are still made; without SYS.DBF, filtco.db is made but not
    // filtnod.db; the letolt message carries no table prefix.
    const std::vector<HandlerCase> cases{
        {"batmail", "BATMAIL.DB", CHKDB_BATMAILDB, "batmail.db: ", {}, {"BATMAILS.DB"}},
        {"kodok", "kodok.db", CHKDB_KODOKDB, "Kodok.db: ", {}, {"kodnvar.db", "kodbelf.db"}},
        {"szolg", "szolg.db", CHKDB_SZOLGDB, "Szolg.db: ", {"szolgx.db", "szolgn.db"}, {}},
        {"szlafej", "szlafej.db", CHKDB_SZLADEF, "szlaxxx.db: ", {"szladef.db"}, {"szlasor.db"}},
        {"dscr", "dscr.db", CHKDB_PPPDSCR, "dscr.db: ", {"ppp.db"}, {}},
        {"filtnod without sites",
         "",
         CHKDB_FILTNOD,
         "filtnod.db: no such table: SYS.DBF",
         {"filtco.db"},
         {"filtnod.db"}},
        {"letolt", "letolt.db", CHKDB_LETOLTDB, "view \"letolt.db\" already exists", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Fixture : CheckTest {
            void TestBody() override {}
        } env;
        // Opened before the check so the same handle can create the blocker and then inspect the
        // result.
        RawDb db(env.shared());
        if (*c.blocker)
            db.exec("CREATE VIEW \"" + std::string(c.blocker) + "\" AS SELECT 1 AS x");
        c.check(env.shared().c_str());
        const auto texts = env.messages();
        // ASSERT ensures texts[0] exists before its prefix is checked.
        ASSERT_THAT(texts, SizeIs(1));
        EXPECT_THAT(texts[0], StartsWith(c.prefix));
        for (const char* t : c.created)
            EXPECT_TRUE(db.hasTable(t)) << t;
        for (const char* t : c.leftAlone)
            EXPECT_FALSE(db.hasTable(t)) << t;
    }
}

// ---- units of work ------------------------------------------------------------------------------

TEST_F(Checks, AFailedPasswordConversionLeavesTheTableAsItWas)
{
    RawDb db(shared());
    // An old layout with a Q1 column and two rows; the trigger aborts any update of the KEZELO
    // row, so the conversion fails partway.
    db.exec("CREATE TABLE \"ppp.db\" (\"Q1\" CHAR(10), \"Q2\" INTEGER, \"Q3\" CHAR(40));"
            "INSERT INTO \"ppp.db\" VALUES ('titok', 10, 'ADMIN'), ('masik', 5, 'KEZELO');"
            "CREATE TRIGGER \"stop\" BEFORE UPDATE ON \"ppp.db\" WHEN old.\"Q3\" = 'KEZELO' "
            "BEGIN SELECT RAISE(ABORT, 'boom'); END");
    // A dump of the whole store before the failed call, to compare against afterwards.
    const std::string before = dump(shared());
    CHKDB_PPPDSCR(shared().c_str());
    // The RAISE text comes back under the table's prefix as the only message.
    EXPECT_THAT(messages(), ElementsAre("ppp.db: boom"));
    EXPECT_EQ(dump(shared()), before);  // Q1 kept, no half-filled PASS, dscr.db left for later

    clearMessages();
    // Without the trigger the same conversion can finish.
    db.exec("DROP TRIGGER \"stop\"");
    CHKDB_PPPDSCR(shared().c_str());
    EXPECT_THAT(messages(), IsEmpty());
    // Q1 is gone and PASS is added after the kept columns.
    EXPECT_THAT(db.columns("ppp.db"), ElementsAre("Q2", "Q3", "PASS"));
    EXPECT_TRUE(db.hasTable("dscr.db"));
}

TEST_F(Checks, AFailedLayoutRebuildKeepsTheOldTableWhole)
{
    RawDb db(shared());
    CHKDB_KOZP(shared().c_str());
    // The dropped columns force a rebuild, the inserted row must survive it, and the TEMP.DB view
    // is set so that the rebuild fails.
    db.exec("ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"RINGS\"; ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"RINGM\";"
            "ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"CSEP\"; ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"CSV\";"
            "ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"KTGHL\";"
            "INSERT INTO \"KOZPONT.DB\" (\"Kozpont\", \"EXTP\") VALUES ('A4200', 3);"
            "CREATE VIEW \"TEMP.DB\" AS SELECT 1 AS x");
    // A dump of the whole store before the failed rebuild.
    const std::string before = dump(shared());
    CHKDB_KOZP(shared().c_str());
    ASSERT_THAT(messages(), SizeIs(1));
    EXPECT_THAT(messages()[0], StartsWith("Kozpont.db: "));
    // Equal dumps mean the row, the shortened layout and the view are all unchanged.
    EXPECT_EQ(dump(shared()), before);
}

TEST_F(Checks, ALayoutColumnLostFromTheCurrentLayoutComesBackWithAWarning)
{
    RawDb db(shared());
    CHKDB_KOZP(shared().c_str());
    // The row is inserted with CALLP 28 and OFFIC P, and then both columns are dropped, so their
    // values are lost.
    db.exec("INSERT INTO \"KOZPONT.DB\" (\"Kozpont\", \"EXTP\", \"CALLP\", \"OFFIC\") VALUES ('A4200', 3, 28, 'P');"
            "ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"CALLP\"; ALTER TABLE \"KOZPONT.DB\" DROP COLUMN \"OFFIC\"");
    CHKDB_KOZP(shared().c_str());
    ASSERT_THAT(messages(), SizeIs(1));
    // One warning names both restored columns, in layout order.
    EXPECT_THAT(messages()[0], StartsWith("Kozpont.db: the columns CALLP, OFFIC were missing"));
    // The restored columns cannot recover 28 and P: CALLP comes back as -1 and OFFIC as NULL.
    EXPECT_THAT(db.rows("SELECT \"EXTP\", \"CALLP\", \"OFFIC\" FROM \"KOZPONT.DB\""),
                ElementsAre(ElementsAre("3", "-1", "NULL")))
        << "a lost position is not known: -1 locates nothing";

    clearMessages();
    // The columns now exist again, so a further check has nothing to report.
    CHKDB_KOZP(shared().c_str());
    EXPECT_THAT(messages(), IsEmpty()) << "said once";
}

// ---- dropping indexes, converting month tables ------------------------------------------------

TEST_F(Checks, DeleteIndexesDropsEveryIndexButTheKey)
{
    RawDb db(site());
    CHKDB_MELLEK(site().c_str());
    CHKDB_COGRP(site().c_str(), "Helyi", "", 0);
    // An extra index on COGRP.DB, beside those the check made, so there is more than the key to
    // drop.
    db.exec("CREATE INDEX \"cogrp.db$name\" ON \"COGRP.DB\" (\"name\")");
    char error[64];
    // Table names are matched regardless of case: "cogrp.db" finds COGRP.DB.
    EXPECT_TRUE(DELETEINDEXES(site().c_str(), "mellek.dbf", error, sizeof error));
    EXPECT_TRUE(DELETEINDEXES(site().c_str(), "cogrp.db", error, sizeof error));
    // Calling again with nothing left to drop still succeeds.
    EXPECT_TRUE(DELETEINDEXES(site().c_str(), "cogrp.db", error, sizeof error));  // none left
    // Success leaves an empty string in the buffer.
    EXPECT_STREQ(error, "");
    EXPECT_THAT(db.indexes("mellek.dbf"), IsEmpty());
    EXPECT_THAT(db.indexes("COGRP.DB"), IsEmpty());
    // The primary key on id is not an index this drops.
    EXPECT_THAT(db.keyColumns("COGRP.DB"), ElementsAre("id"));

    // Once dropped, the next check builds them again.
    CHKDB_MELLEK(site().c_str());
    // The recheck restores both indexes, reported as name(column).
    EXPECT_THAT(db.indexes("mellek.dbf"), ElementsAre("csoport(csoport)", "mellek(mellek)"));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Checks, DeleteIndexesHandsItsErrorBackCutToTheBuffer)
{
    char error[64];
    // An unknown table fails with the table name in the message.
    EXPECT_FALSE(DELETEINDEXES(site().c_str(), "nincs.dbf", error, sizeof error));
    EXPECT_STREQ(error, "Table does not exist: nincs.dbf");
    // "Table does not exist: " is 22 bytes; a two-byte character that does not fit is left out whole.
    char small[24];
    // 24 bytes cannot hold the 22-byte prefix plus the 2 bytes of Á plus a terminator, which would
    // take 25, so only the prefix is written.
    EXPECT_FALSE(DELETEINDEXES(site().c_str(), "ÁÉ.dbf", small, sizeof small));
    EXPECT_STREQ(small, "Table does not exist: ");
    // 25 bytes are exactly enough for the prefix, Á and the terminator.
    char fits[25];
    EXPECT_FALSE(DELETEINDEXES(site().c_str(), "ÁÉ.dbf", fits, sizeof fits));
    EXPECT_STREQ(fits, "Table does not exist: Á");
    // A null buffer of size 0 still gives false and nothing is written.
    EXPECT_FALSE(DELETEINDEXES(site().c_str(), "nincs.dbf", nullptr, 0));
    // The C++ form throws DbError instead of filling a buffer.
    EXPECT_THROW(klv::dbstru::DELETEINDEXES(site(), "nincs.dbf"), klv::DbError);
    // Neither form posts a message; the error goes only to the caller.
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(Checks, MonthTableConversionWithoutMonthTablesDoesNothing)
{
    char error[64];
    // Without a DAT folder the conversion succeeds and creates nothing.
    EXPECT_TRUE(CHKDB_DATCONV(site().c_str(), error, sizeof error));  // no DAT folder
    EXPECT_FALSE(std::filesystem::exists(site() + "DAT"));
    // A lowercase dat folder, found although the checks spell the name DAT.
    const std::string dat = temp_.sub("_data/SITE1/dat");
    EXPECT_TRUE(CHKDB_DATCONV(site().c_str(), error, sizeof error));  // no tables in it
    // An empty month folder is left without a store file.
    EXPECT_FALSE(std::filesystem::exists(dat + "kalvora.sqlite"));

    // One month table with two rows, and a table whose name is not a month-table name.
    RawDb(dat).exec(
        "CREATE TABLE \"TO240100.dbf\" (\"EXT\" CHAR(12)); INSERT INTO \"TO240100.dbf\" VALUES ('1'), ('2');"
        "CREATE TABLE \"other.dbf\" (\"EXT\" CHAR(12))");
    EXPECT_TRUE(CHKDB_DATCONV(site().c_str(), error, sizeof error)) << error;
    // CALLID is numbered from 0 in row order: 0 and 1 for the two rows.
    EXPECT_EQ(RawDb(dat).one("SELECT group_concat(\"CALLID\") FROM \"TO240100.dbf\""), "0,1");
    // other.dbf is not a month table, so it keeps its single column.
    EXPECT_THAT(RawDb(dat).columns("other.dbf"), ElementsAre("EXT"));

    // A missing folder given to LSTCONV posts no message.
    CHKDB_LSTCONV((site() + "nincs/").c_str());
    EXPECT_THAT(messages(), IsEmpty());
}

}  // namespace
