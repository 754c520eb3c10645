// The night upkeep (packing the site master tables, trimming the event log, the VAT per cent)
// and the month copy.
#include "batch/core/monthcopy.h"
#include "batch/core/nightupkeep.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/diskfull.h"
#include "platform/store/database.h"
#include "testsupport/smalldisk.h"

#include <gtest/gtest.h>

#include <shapefil.h>

#include <filesystem>

namespace {

using klv::testing::exec;
using klv::testing::one;

namespace fs = std::filesystem;
using klv::Date;

// NightUpkeep works on the kit's shared folder and reports to the batch log kept in bin.
class NightUpkeepTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    klv::batch::BatchLog log{kit.bin};
    klv::batch::NightUpkeep upkeep{kit.shared, log};

    // A site with its five master tables in shared + dir.
    std::string site(int id, const std::string& dir)
    {
        // Registers the site with its id and folder name, then creates the five master tables in
        // its _data folder. Callers append table file names directly to the folder this returns.
        batchtest::SiteSetup s;
        s.sysId = id;
        s.dir = dir;
        kit.addSite(s);
        const std::string folder = kit.temp.sub("_data/" + dir);
        const char* f = folder.c_str();
        CHKDB_CSOPORT(f, "Telephely", 1);
        CHKDB_MELLEK(f);
        CHKDB_PIN(f);
        CHKDB_PABX(f);
        CHKDB_ACCOUNT(f);
        return folder;
    }
    void user(bool oneSys, int afa)
    {
        // user.db supplies Afa, the VAT per cent that Run returns, and OneSys, which makes the
        // shared folder the one site to pack.
        exec(kit.shared, klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        exec(kit.shared, R"(INSERT INTO "user.db" (Afa, OneSys) VALUES (:afa, :one))", {{"afa", afa}, {"one", oneSys}});
    }
    int64_t freePages(const std::string& folder)
    {
        klv::Database db(folder);
        klv::Statement st = db.prepare("PRAGMA freelist_count");
        return st.next() ? st.field(0).integer() : -1;
    }
};

TEST_F(NightUpkeepTest, PacksTheFiveTablesOfEachSiteInSiteOrder)
{
    const std::string a = site(1, "site1");
    const std::string b = site(2, "site2");
    // Rows deleted during the day leave free space behind in the file.
    {
        // Inserting 2000 rows and deleting them in one transaction leaves free pages behind for
        // the packing to reclaim.
        klv::Database db(a);
        klv::Transaction t(db);
        for (int i = 0; i < 2000; ++i)
            db.execute(R"(INSERT INTO "mellek.dbf" (Mellek, Nev) VALUES (:m, 'Törölt mellék'))",
                       {{"m", std::to_string(i)}});
        db.execute(R"(DELETE FROM "mellek.dbf")");
        t.commit();
    }
    ASSERT_GT(freePages(a), 0);

    // The result is the full path of each packed table: sites in id order and, within a site,
    // csoport, mellek, pinkod, pabx4 and account.
    const std::vector<std::string> packed = upkeep.PackSystemTables();
    std::vector<std::string> expected;
    for (const std::string& folder : {a, b})
        for (const char* t : {"csoport.dbf", "mellek.dbf", "pinkod.dbf", "pabx4.dbf", "account.dbf"})
            expected.push_back(folder + t);
    EXPECT_EQ(packed, expected);
    // After packing, the file has no free pages left.
    EXPECT_EQ(freePages(a), 0);
    // A packing that succeeds writes nothing to the log.
    EXPECT_TRUE(kit.logTexts().empty());
}

TEST_F(NightUpkeepTest, AMissingFolderIsSkippedAndATableErrorIsLoggedAndPassedOver)
{
    // Site 1 is registered but its folder is never created, so it is skipped without a log line.
    batchtest::SiteSetup gone;
    gone.sysId = 1;
    gone.dir = "gone";
    kit.addSite(gone);
    const std::string b = site(2, "site2");
    exec(b, R"(DROP TABLE "pinkod.dbf")");
    const auto packed = upkeep.PackSystemTables();
    // Four paths remain: site 2's five tables less the dropped pinkod, and none from the absent
    // folder.
    EXPECT_EQ(packed.size(), 4u);
    ASSERT_EQ(kit.logTexts().size(), 1u);
    EXPECT_TRUE(kit.logTexts()[0].starts_with("Pack hiba [pinkod.dbf]: ")) << kit.logTexts()[0];
}

// The site's disk is too full to pack its tables: the batch log says so in its own words, not
// in SQLite's ("database or disk is full", "disk I/O error").
TEST_F(NightUpkeepTest, AFullDiskIsLoggedAsAFullDisk)
{
    const std::string a = site(1, "site1");
    {
        klv::Database db(a);
        klv::Transaction t(db);
        // The 20000 rows with varied names make the table large enough that packing it needs more
        // room than the small disk leaves.
        for (int i = 0; i < 20000; ++i)
            db.execute(R"(INSERT INTO "mellek.dbf" (Mellek, Nev) VALUES (:m, :n))",
                       {{"m", std::to_string(i)}, {"n", "Mellék " + std::to_string(i * 7919)}});
        t.commit();
    }
    uint64_t used = 0;
    // Sizes are rounded up to whole 4096-byte blocks, so a 5000-byte file counts as 8192.
    for (const auto& f : fs::recursive_directory_iterator(a))
        if (f.is_regular_file())
            used += (f.file_size() + 4095) / 4096 * 4096;
    // The disk gets the used kilobytes plus 128k; for 8192 bytes used that is "136k". Where such a
    // disk cannot be set up, unavailable() gives the reason and the test is skipped.
    klv::testing::SmallDisk disk(a, std::to_string(used / 1024 + 128) + "k");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    upkeep.PackSystemTables();
    ASSERT_FALSE(kit.logTexts().empty()) << "the packing met no full disk";
    // Every logged line must be a pack error that ends in the program's own full-disk text.
    for (const std::string& line : kit.logTexts())
        EXPECT_TRUE(line.starts_with("Pack hiba [") && line.ends_with(klv::kDiskFullText)) << line;
}

TEST_F(NightUpkeepTest, ASingleSitePacksTheSharedFolderAndUnreadableSitesEndThePacking)
{
    site(1, "site1");
    user(true, 27);
    for (const char* t : {"csoport.dbf", "mellek.dbf", "pinkod.dbf", "pabx4.dbf", "account.dbf"})
        exec(kit.shared, "CREATE TABLE \"" + std::string(t) + "\" (A CHAR(1))");
    // With OneSys set, the shared folder's own tables are packed, so the first path is there.
    EXPECT_EQ(upkeep.PackSystemTables().front(), kit.shared + "csoport.dbf");

    exec(kit.shared, R"(DROP TABLE "sys.dbf")");
    // Dropping sys.dbf leaves the sites unreadable, so nothing is packed and one general pack
    // error, naming no table, is logged.
    EXPECT_TRUE(upkeep.PackSystemTables().empty());
    EXPECT_TRUE(kit.logTexts().back().starts_with("Pack hiba: ")) << kit.logTexts().back();
}

TEST_F(NightUpkeepTest, TheEventLogKeepsItsLast365DaysAndTheVatIsReadAgain)
{
    user(false, 27);
    // On 2024-03-01, going back 365 days across 29 February reaches 2023-03-02 00:00:00. That
    // moment is kept, and the row one second earlier is deleted.
    const char* rows[] = {"2023-03-01 23:59:59", "2023-03-02 00:00:00", "2024-02-29 12:00:00"};
    for (const char* dt : rows)
        exec(kit.shared, R"(INSERT INTO "log.db" (DT, USR, EVT) VALUES (:dt, 'klvbatch', 'x'))", {{"dt", dt}});
    EXPECT_EQ(upkeep.Run(Date{2024, 3, 1}), 27);
    EXPECT_EQ(one(kit.shared, R"(SELECT group_concat(DT, '|') FROM (SELECT DT FROM "log.db" ORDER BY DT))"),
              "2023-03-02 00:00:00|2024-02-29 12:00:00");

    exec(kit.shared, R"(DROP TABLE "log.db")");
    // Without log.db, Run throws DbError instead of logging.
    EXPECT_THROW(upkeep.Run(Date{2024, 3, 2}), klv::DbError);
}

class MonthCopyTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    klv::batch::BatchLog log{kit.bin};
    // A relative target name is placed in bin, so "havi.dbf" becomes kit.bin + "havi.dbf", while
    // an absolute path is used as given.
    klv::batch::MonthCopy copy{kit.bin, log};
    std::string siteFolder = kit.temp.sub("_data/site1");

    // Creates the named month table in the site's DAT folder with the given number of identical
    // rows.
    void monthTable(const std::string& name, int rows)
    {
        const std::string dat = kit.temp.sub("_data/site1/DAT");
        CHKDB_MUNKA(dat.c_str(), name.c_str(), false);
        for (int i = 0; i < rows; ++i)
            exec(dat, "INSERT INTO \"" + name + "\" (EXT, DDATE, N_VAL) VALUES ('100', '2024-03-05', 12.5)");
    }
    int dbfRows(const std::string& path)
    {
        // Opens the copy with shapelib; -1 means it is not a readable dBase file.
        DBFHandle h = DBFOpen(path.c_str(), "rb");
        if (!h)
            return -1;
        const int n = DBFGetRecordCount(h);
        DBFClose(h);
        return n;
    }
};

TEST_F(MonthCopyTest, CopiesTheCurrentMonthsOutgoingCallsOverTheTarget)
{
    monthTable("TO240300.dbf", 3);
    monthTable("TO240200.dbf", 1);
    batchtest::writeFile(kit.bin + "havi.dbf", "an older copy");
    // The date 2024-03-10 picks TO240300, and the copy replaces the older text file in bin.
    EXPECT_TRUE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 10}, "havi.dbf"));
    EXPECT_EQ(dbfRows(kit.bin + "havi.dbf"), 3);
    EXPECT_TRUE(copy.CopyMonthCalls(siteFolder, Date{2024, 2, 10}, kit.temp.path() + "feb.dbf"));
    EXPECT_EQ(dbfRows(kit.temp.path() + "feb.dbf"), 1);
}

// Without a site there is nothing to copy. A month without a call table leaves the copy with an
// earlier month's calls under its name: said once in the log, and again for the next such month.
TEST_F(MonthCopyTest, NothingIsCopiedWithoutASiteOrATableAndAMonthWithoutOneIsSaidOnce)
{
    // Without a site folder the copy fails without any log line.
    EXPECT_FALSE(copy.CopyMonthCalls("", Date{2024, 3, 10}, "havi.dbf"));
    EXPECT_TRUE(kit.logTexts().empty());

    monthTable("TO240200.dbf", 1);
    ASSERT_TRUE(copy.CopyMonthCalls(siteFolder, Date{2024, 2, 29}, "havi.dbf"));
    // Three attempts in March, with no table for it, give only one log line.
    for (int minute = 0; minute < 3; ++minute)
        EXPECT_FALSE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 1}, "havi.dbf"));
    EXPECT_EQ(dbfRows(kit.bin + "havi.dbf"), 1) << "February's copy stays";
    const auto said = [&](const std::string& month, const std::string& table) {
        return "Havi másolat: a(z) " + month + " hónapnak nincs hívástáblája (" + siteFolder + "DAT/" + table + "); "
            + kit.bin + "havi.dbf nem változott.";
    };
    EXPECT_EQ(kit.logTexts(), (std::vector<std::string>{said("2024.03", "TO240300.dbf")}));
    // The missing month is logged but not counted as an error.
    EXPECT_EQ(log.errorCount(), 0) << "a month before its first call is no failure";

    monthTable("TO240300.dbf", 2);
    // Once March's table exists the copy works again, and April's missing table is then reported
    // once more.
    EXPECT_TRUE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 2}, "havi.dbf"));
    EXPECT_FALSE(copy.CopyMonthCalls(siteFolder, Date{2024, 4, 1}, "havi.dbf"));
    EXPECT_EQ(kit.logTexts(),
              (std::vector<std::string>{said("2024.03", "TO240300.dbf"), said("2024.04", "TO240400.dbf")}));
}

TEST_F(MonthCopyTest, AFailingCopyIsLoggedOnceWhileItKeepsFailing)
{
    monthTable("TO240300.dbf", 1);
    // Three failures in a row log one line. After a success, the next failure is logged again.
    for (int minute = 0; minute < 3; ++minute)
        EXPECT_FALSE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 10}, "no/such/folder/havi.dbf"));
    ASSERT_EQ(kit.logTexts().size(), 1u);
    EXPECT_TRUE(kit.logTexts()[0].starts_with("Havi másolat hiba: ")) << kit.logTexts()[0];
    EXPECT_TRUE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 10}, "havi.dbf"));
    EXPECT_FALSE(copy.CopyMonthCalls(siteFolder, Date{2024, 3, 10}, "no/such/folder/havi.dbf"));
    EXPECT_EQ(kit.logTexts().size(), 2u);
}

}  // namespace
