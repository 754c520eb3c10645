// The detail lists of a job: the units chosen, the calls below the detail limit folded into the
// summary rows, the saved lists of the LST folder with their information tables and units
// files, the ".gnl" copies of the cumulative list, and the joined list exported for the mail.
#include "batch/core/jobcollection.h"
#include "batch/core/jobcumulation.h"
#include "batch/core/jobdetails.h"
#include "batch/core/joblistexport.h"
#include "batch/tests/batchtestkit.h"
#include "common/clock.h"
#include "common/money.h"
#include "dbstru/klvdbstru.h"
#include "main/core/lists/runlists.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;
namespace fs = std::filesystem;

class DetailsTest : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    JobCollection collection{kit.shared, log};
    JobDetails details{kit.shared, log, [this](const BatchJob& j, const std::string& table, double net) {
                           return ExportList(j, kit.shared, table, net, 27);
                       }};

    DetailsTest() { klv::Clock::setNow(DateTime{{2024, 4, 2}, Time::fromHms(10, 15, 30)}); }
    ~DetailsTest() override { klv::Clock::setNow(std::nullopt); }

    BatchJob collected(const batchtest::JobSetup& setup)
    {
        kit.addJob(setup);
        klv::Database shared(kit.shared);
        BatchJob j;
        EXPECT_TRUE(readJob(shared, setup.id, j));
        collection.CollectCalls(j);
        return j;
    }

    void call(const std::string& ext, double nval, int dur = 60, int start = 36000)
    {
        batchtest::CallSpec c;
        c.ext = ext;
        c.nval = nval;
        c.dur = dur;
        c.start = start;
        kit.addCall(c);
    }

    // Rows of a list as "EXT|START|DUR|AREA|N_VAL|OO": a table of the folder's store, or a saved
    // list's own store.
    static std::vector<std::string> rows(const std::string& folder, const std::string& file)
    {
        std::vector<std::string> out;
        klv::lists::ListTables list(folder, file);
        klv::Statement st = list.db().prepare("SELECT EXT, START, DUR, AREA, N_VAL, OO FROM "
                                              + klv::quoteIdent(list.table()) + " ORDER BY rowid");
        while (st.next())
            out.push_back(st.field(0).text() + "|" + st.field(1).text() + "|" + st.field(2).text() + "|"
                          + st.field(3).text() + "|" + klv::formatFixed(st.field(4).real(), 2) + "|"
                          + st.field(5).text());
        return out;
    }
};

TEST(DetailNames, CleanedForTheListFolder)
{
    const DateTime at{{2024, 3, 5}, Time::fromHms(10, 15, 30)};
    EXPECT_EQ(detailListName(0, "12 3", at), "E_12_3_2024-03-05_101530");
    EXPECT_EQ(detailListName(0, "1/2", at), "E_1#2_2024-03-05_101530");
    EXPECT_EQ(detailListName(2, "..\\x:y", at), "F_###x#y_2024-03-05_101530");
    EXPECT_EQ(detailListName(4, "K1", at), "K_K1_2024-03-05_101530");
    EXPECT_EQ(joinedListName(7, {2024, 3, 5}), "KlvLst_20240305_ID7.dbf");
}

TEST_F(DetailsTest, TheDetailLimitFoldsCallsIntoTheSummaryRows)
{
    call("201", 50, 30, 36000);
    call("201", 150, 90, 36100);
    call("201", 0, 5, 36200);
    call("202", 20);
    batchtest::JobSetup s;
    s.units = {"201", "203"};
    s.rLimit = 100;
    kit.exec(kit.site,
             R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Elof, Valid) VALUES ('201', 'Portás', 1500, '3000-01-01'))");
    const DetailResult r = details.Reszletezes(collected(s));

    const std::string lst = kit.site + "LST/";
    const std::string name = "E_201_2024-04-02_101530";
    EXPECT_EQ(r.producedFiles,
              (std::vector<std::string>{"201: ./LST/" + name + ".lst.sqlite",
                                        "203: ./LST/E_203_2024-04-02_101530.lst.sqlite"}));
    EXPECT_TRUE(r.exportedFiles.empty());
    EXPECT_EQ(rows(lst, name + ".lst.sqlite"),
              (std::vector<std::string>{"201|36100|90|Budapest|150.00|I", "201|-1|30|Értékhatár alatt|50.00|",
                                        "201|-1|120|Mind összesen|200.00|"}));
    // A unit without calls still has its list of the two summary rows.
    EXPECT_EQ(rows(lst, "E_203_2024-04-02_101530.lst.sqlite"),
              (std::vector<std::string>{"203|-1|0|Értékhatár alatt|0.00|", "203|-1|0|Mind összesen|0.00|"}));
    EXPECT_EQ(batchtest::readFile(lst + name + ".txt"), "201\r\n");
    const auto entry = klv::lists::savedList(lst, name);
    ASSERT_TRUE(entry);
    const klv::lists::ListInfo& info = entry->info;
    EXPECT_EQ(info.lt + "|" + info.unit + "|" + std::to_string(info.rs) + "|" + klv::formatFixed(info.ne, 0) + "|"
                  + klv::formatFixed(info.elof, 0) + "|" + klv::formatFixed(info.re, 0) + "|" + info.ki.toIso() + "|"
                  + info.vi.toIso(),
              "E|201|2|200|1500|100|2024-03-01 00:00:00|2024-03-31 23:59:59");
    EXPECT_TRUE(info.ism);
    // The work tables stay in the site folder; the lists left it.
    klv::Database site(kit.site);
    EXPECT_FALSE(site.tableExists(name + ".dbf"));
    EXPECT_TRUE(site.tableExists("BATGYUJT.DBF"));
}

TEST_F(DetailsTest, WithoutADetailLimitNothingIsFolded)
{
    call("201", 50);
    call("201", 0);
    batchtest::JobSetup s;
    s.units = {"201"};
    details.Reszletezes(collected(s));
    EXPECT_EQ(rows(kit.site + "LST/", "E_201_2024-04-02_101530.lst.sqlite"),
              (std::vector<std::string>{"201|36000|60|Budapest|50.00|I", "201|36000|60|Budapest|0.00|I",
                                        "201|-1|0|Értékhatár alatt|0.00|", "201|-1|60|Mind összesen|50.00|"}));
}

TEST_F(DetailsTest, UnitsComeFromTheCumulativeListAtItsLimit)
{
    for (auto [ext, nval] : {std::pair{"201", 1200.0}, {"202", 900.0}, {"K1", 5.0}})
        call(ext, nval);
    batchtest::JobSetup s;
    s.ltype = 0;
    s.grLimit = 1000;
    s.units = {"201", "202"};
    const BatchJob j = collected(s);
    // A cumulative list of the job: two unit rows and a structure row above the limit.
    CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
    kit.exec(kit.site, R"(INSERT INTO "BatGongy.DBF" (egyseg, Exp, ossz) VALUES ('201', '1', 1200), ('202', '1', 900),
                          ('K1', '0', 2100), ('201', '1', 1000), ('++++++++', '2', 2100))");
    const DetailResult r = details.Reszletezes(j);
    // 201 stands in two rows (two versions): two lists of the same name.
    EXPECT_EQ(r.producedFiles,
              (std::vector<std::string>{"201: ./LST/E_201_2024-04-02_101530.lst.sqlite",
                                        "201: ./LST/E_201_2024-04-02_101530.lst.sqlite"}));
    EXPECT_TRUE(fs::exists(kit.site + "LST/GBat1 (000).gnl"));
    EXPECT_FALSE(klv::Database(kit.site).tableExists("BatGongy.DBF"));
}

TEST_F(DetailsTest, ACostCentreDueByItsSubCentresListsTheirCalls)
{
    // ERT (its own extension 100) above ERTB (102) and ERTK (104); ERT is due by the sum.
    kit.exec(kit.site, R"(INSERT INTO "CSOPORT.DBF" (Kod, Parent, Nev) VALUES ('ERT', '------', 'Értékesítés'),
                          ('ERTB', 'ERT', 'Belföld'), ('ERTK', 'ERT', 'Export'), ('UZE', '------', 'Üzem'))");
    kit.exec(kit.site, R"(INSERT INTO "mellek.dbf" (Mellek, Csoport, Valid) VALUES ('100', 'ERT', '3000-01-01'),
                          ('102', 'ERTB', '3000-01-01'), ('104', 'ERTK', '3000-01-01'), ('106', 'UZE', '3000-01-01'))");
    const std::tuple<const char*, const char*, double, int> calls[] = {
        {"102", "ERTB", 2000, 36000}, {"104", "ERTK", 1500.5, 36100}, {"102", "ERTB", 769.5, 36200},
        {"100", "ERT", 40, 36300},    {"104", "ERTK", 1200, 36400},   {"106", "UZE", 3000, 36500}};
    for (const auto& [ext, centre, nval, start] : calls) {
        batchtest::CallSpec c;
        c.ext = ext;
        c.extclass = centre;
        c.nval = nval;
        c.start = start;
        kit.addCall(c);
    }
    batchtest::JobSetup s;
    s.type = 1;
    s.ltype = 0;
    s.grLimit = 5000;
    s.units = {"ERT", "ERTB", "ERTK", "UZE"};
    BatchJob j = collected(s);
    Gongyoles(j);
    EXPECT_EQ(kit.one(kit.site, R"(SELECT printf('%.2f', ossz) FROM "BatGongy.DBF" WHERE Exp = '0' AND ktgh = 'ERT')"),
              "5510.00");
    const DetailResult r = details.Reszletezes(j);

    // Only ERT is due; its list holds the calls of the centres below it, and adds up to its figure.
    const std::string name = "K_ERT_2024-04-02_101530";
    ASSERT_EQ(r.producedFiles, std::vector<std::string>{"ERT: ./LST/" + name + ".lst.sqlite"});
    EXPECT_EQ(rows(kit.site + "LST/", name + ".lst.sqlite"),
              (std::vector<std::string>{"102|36000|60|Budapest|2000.00|I", "104|36100|60|Budapest|1500.50|I",
                                        "102|36200|60|Budapest|769.50|I", "100|36300|60|Budapest|40.00|I",
                                        "104|36400|60|Budapest|1200.00|I", "ERT|-1|0|Értékhatár alatt|0.00|",
                                        "ERT|-1|300|Mind összesen|5510.00|"}));
    const auto entry = klv::lists::savedList(kit.site + "LST/", name);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->info.rs, 5);
    EXPECT_DOUBLE_EQ(entry->info.ne, 5510);
}

TEST_F(DetailsTest, TheCumulativeListIsKeptUnderTheFirstFreeNumber)
{
    fs::create_directories(kit.site + "LST");
    for (int n = 0; n < 4; ++n)
        batchtest::writeFile(kit.site + "LST/GBat7 (00" + std::to_string(n) + ").gnl", "old");
    CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
    kit.exec(kit.site,
             R"(INSERT INTO "BatGongy.DBF" (egyseg, Nev, Exp, ossz, db) VALUES ('201', 'Portás', '1', 12.5, 3))");
    const std::string path = SaveCumulation(kit.site, "GBat7");
    EXPECT_EQ(path, kit.site + "LST/GBat7 (004).gnl");
    const auto read =
        klv::testing::runPython("import sys, dbfread\n"
                                "for r in dbfread.DBF(sys.argv[1]): print(r['EGYSEG'], r['NEV'], r['OSSZ'], r['DB'])",
                                {path});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "201 Portás 12.5 3\n");

    // A name of the job never leads out of the list folder.
    CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
    EXPECT_EQ(SaveCumulation(kit.site, "../../x"), kit.site + "LST/.._.._x (000).gnl");
}

// A job's run cut short while it writes its cumulative list (its export fails here, and nothing
// takes the run back, as after a kill) has taken no number: another job of the same file name
// takes the first free one, and the cut run's rerun, taking it back, leaves that job's list and
// nothing of its own.
TEST_F(DetailsTest, ARunCutInItsCumulativeListTakesBackOnlyWhatItMade)
{
    const std::string lst = kit.site + "LST/";
    fs::create_directories(lst);
    const auto cumulation = [&](double total) {
        CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
        kit.exec(kit.site,
                 R"(INSERT INTO "BatGongy.DBF" (egyseg, Nev, Exp, ossz, db) VALUES ('201', 'Portás', '1', :t, 3))",
                 {{"t", total}});
    };
    cumulation(1e300);  // a figure no field holds
    klv::lists::RunLists cut(lst, "job-1-20240301000000");
    EXPECT_THROW(SaveCumulation(kit.site, "Gongy", &cut), klv::FileError);

    cumulation(12.5);
    klv::lists::RunLists other(lst, "job-2-20240301000000");
    const std::string kept = SaveCumulation(kit.site, "Gongy", &other);
    other.keep();
    EXPECT_EQ(kept, lst + "Gongy (000).gnl");

    klv::lists::RunLists(lst, "job-1-20240301000000").takeBack();
    EXPECT_TRUE(fs::exists(kept)) << "another job's list stays";
    for (const auto& f : fs::directory_iterator(lst)) {
        const std::string name = f.path().filename().string();
        EXPECT_TRUE(name == "Gongy (000).gnl" || name == ".klvlists") << name;
    }
}

// A run killed while it writes its cumulative list, as soon as the list's first file shows in the
// folder or once the list took its number: its rerun, taking it back, leaves nothing of it.
TEST_F(DetailsTest, ARunKilledInItsCumulativeListLeavesNothingToItsRerun)
{
    const std::string lst = kit.site + "LST/";
    for (const bool untilPlaced : {false, true}) {
        SCOPED_TRACE(untilPlaced ? "killed once placed" : "killed at its first file");
        fs::create_directories(lst);
        CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
        kit.exec(kit.site, R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
                              INSERT INTO "BatGongy.DBF" (egyseg, Nev, Exp, ossz, db)
                              SELECT printf('%05d', i), 'Egység ' || i, '1', i / 4.0, i % 7 FROM n)");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            klv::lists::RunLists run(lst, "job-1-20240301000000");
            SaveCumulation(kit.site, "Gongy", &run);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        const auto deadline = std::chrono::steady_clock::now() + klv::testing::kChildDeadline;
        const auto reached = [&] {
            for (const auto& f : fs::directory_iterator(lst))
                if (f.path().filename().string() != ".klvlists" && (!untilPlaced || f.path().extension() == ".gnl"))
                    return true;
            return false;
        };
        while (!reached() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(child, SIGKILL);
        ASSERT_TRUE(klv::testing::waitForChild(child));
        EXPECT_TRUE(reached()) << "the run reached no file within the deadline";

        klv::lists::RunLists(lst, "job-1-20240301000000").takeBack();
        for (const auto& f : fs::directory_iterator(lst))
            EXPECT_EQ(f.path().filename().string(), ".klvlists");
        fs::remove_all(lst);
    }
}

TEST_F(DetailsTest, AnExportingJobJoinsItsListsIntoOneWorkbook)
{
    call("201", 120, 60, 36000);
    call("202", 30, 45, 37000);
    call("202", 5, 10, 38000);
    batchtest::JobSetup s;
    s.units = {"201", "202"};
    s.exportType = 1;
    s.rLimit = 10;
    const DetailResult r = details.Reszletezes(collected(s));
    const std::string joined = "KlvLst_20240402_ID1.dbf";
    EXPECT_EQ(r.producedFiles, (std::vector<std::string>{": ./LST/KlvLst_20240402_ID1"}));
    ASSERT_EQ(r.exportedFiles, (std::vector<std::string>{kit.site + "LST/KlvLst_20240402_ID1.xls"}));
    EXPECT_EQ(rows(kit.site, joined).size(), 6u);

    const auto read =
        klv::testing::runPython("import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                "print(s.nrows, s.row_values(0)[:3])\n"
                                "for r in range(1, s.nrows): print(s.cell_value(r, 0), s.cell_value(r, 12))\n",
                                {r.exportedFiles[0]});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output,
              "7 ['Extension', 'Date', 'Time']\n"
              "201 120.0\n201 0.0\n201 120.0\n"
              "202 30.0\n202 5.0\n202 35.0\n");
}

TEST_F(DetailsTest, AnExportThatCannotBeWrittenFailsTheStep)
{
    call("201", 120);
    batchtest::JobSetup s;
    s.units = {"201"};
    s.exportType = 1;
    const BatchJob j = collected(s);
    // A file where the list folder should be.
    batchtest::writeFile(kit.site + "LST", "");
    EXPECT_THROW(details.Reszletezes(j), std::exception);
}

// Links laid in the list folder at the names of a job's lists, pointing at another user's file
// outside the site (0600): the lists take the names, and that file keeps its bytes, owner and
// mode.
TEST_F(DetailsTest, ALinkAtAListsNameIsReplacedNeverWrittenThrough)
{
    call("201", 120);
    batchtest::JobSetup s;
    s.units = {"201"};
    s.ltype = 0;
    s.exportType = 1;
    s.gfile = "Havi_koltseghely";
    const BatchJob j = collected(s);
    CHKDB_GONGY(kit.site.c_str(), "BatGongy.DBF", true);
    kit.exec(kit.site,
             R"(INSERT INTO "BatGongy.DBF" (egyseg, Nev, Exp, ossz, db) VALUES ('201', 'Portás', '1', 120, 1))");

    klv::testing::TempFolder outside;
    const std::string secret = outside.path() + "secret";
    batchtest::writeFile(secret, "the owner's secret");
    ::chmod(secret.c_str(), 0600);
    const auto state = [&] {
        struct stat st {};
        ::stat(secret.c_str(), &st);
        return batchtest::readFile(secret) + " " + std::to_string(st.st_mode & 07777) + " " + std::to_string(st.st_uid);
    };
    const std::string before = state();
    const std::string lst = kit.site + "LST/";
    fs::create_directories(lst);
    const std::vector<std::string> lists = {lst + "Klv_Sum_Havi_koltseghely.xls", lst + "KlvLst_20240402_ID1.xls"};
    for (const std::string& list : lists)
        fs::create_symlink(secret, list);

    const DetailResult r = details.Reszletezes(j);
    EXPECT_EQ(r.exportedFiles, lists);
    EXPECT_EQ(state(), before);
    for (const std::string& list : lists) {
        EXPECT_FALSE(fs::is_symlink(list)) << list;
        const auto read = klv::testing::runPython(
            "import sys, xlrd\nprint(xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows > 1)", {list});
        EXPECT_EQ(read.output, "True\n") << list << " " << read.output;
    }
}

}  // namespace
