// The timed import over the sites of sys.dbf: which sites are taken over and imported, what the
// window shows meanwhile, and an error that stops the import for the cycle.
#include "batch/core/handover.h"
#include "batch/core/timedimport.h"
#include "batch/tests/batchtestkit.h"
#include "platform/notify/notifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using klv::testing::exec;

namespace fs = std::filesystem;
using batchtest::readFile;
using batchtest::writeFile;
using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::batch::ImportMode;

const DateTime kNoon{Date{2024, 3, 15}, Time::fromHms(12, 0, 0, 300)};

// Each test gets a fresh kit, a log in kit.bin, a recording view and a TimedImport whose import
// callback records which sites it was called for, in call order, and whether tele.wrk existed at
// that moment.
class TimedImportTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    // Members are initialized in declaration order, so kit, log and view exist before timed is
    // built from them; moving timed above them would hand it unbuilt objects.
    klv::batch::BatchLog log{kit.bin};
    batchtest::RecordingView view;
    std::vector<int> imported;           // site ids, in order
    std::vector<bool> workFileAtImport;  // was tele.wrk there when the site was imported
    std::map<int, std::string> folders;
    // Returning sysId * 10 makes Felfuz's total show which sites were counted: sites 1, 2, 4 and 5
    // give 10 + 20 + 40 + 50 = 120. folders[sysId] inserts an empty path for an id that site()
    // never added.
    klv::batch::TimedImport timed{kit.shared, log, view, [this](int sysId) {
                                      imported.push_back(sysId);
                                      workFileAtImport.push_back(fs::exists(folders[sysId] + "tele.wrk"));
                                      return sysId * 10;
                                  }};

    // The unattended flag is set for the test's lifetime and reset in the destructor, so it does
    // not carry over into other tests in the same binary.
    TimedImportTest() { klv::setUnattended(true); }
    ~TimedImportTest() override { klv::setUnattended(false); }

    // The defaults give an ordinary site that is not a buffer; createFolder false leaves the
    // folder absent, which the SMDR site relies on.
    void site(int id, std::string name, std::string dir, std::string online = "0", std::string tipus = "TESTPBX",
              bool createFolder = true)
    {
        batchtest::SiteSetup s;
        s.sysId = id;
        s.name = std::move(name);
        s.dir = std::move(dir);
        s.online = std::move(online);
        s.tipus = std::move(tipus);
        folders[id] = kit.addSite(s, createFolder);
    }
};

TEST_F(TimedImportTest, EachSiteIsTakenOverAndImportedByWhatItsFolderHolds)
{
    // Site 1 has an old work file and a new tele.dat, 2 only tele.dat, 3 nothing, 4 is a buffer
    // site ("1") with no files, 5 an SMDR type without a folder, and 6 and 7 have folders that
    // must be refused.
    site(1, "Régi munka", "s1");
    writeFile(folders[1] + "tele.wrk", "left from last time");
    writeFile(folders[1] + "tele.dat", "new records");
    site(2, "Új adat", "s2");
    writeFile(folders[2] + "tele.dat", "new records");
    site(3, "Üres", "s3");
    site(4, "Puffer", "s4", "1");
    site(5, "SMDR", "s5", "0", "AVAYA IP (smdr)", false);
    site(6, "Kilógó", "../outside");
    site(7, "Almappa", "a/b");
    writeFile(folders[7] + "tele.dat", "new records");

    // The buffer and SMDR sites are imported even though they have no file, while the empty site 3
    // is not.
    EXPECT_EQ(timed.Felfuz(ImportMode::Interval, "00:05:00", kNoon), 10 + 20 + 40 + 50);
    EXPECT_EQ(imported, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(workFileAtImport, (std::vector<bool>{true, true, false, false}));
    // The older work file went first; the new "tele.dat" waits for the next import.
    EXPECT_EQ(readFile(folders[1] + "tele.dat"), "new records");
    EXPECT_EQ(readFile(folders[2] + "tele.wrk"), "new records");
    // The empty site may leave a klvcoll.ctr only if it is a single zero byte.
    EXPECT_FALSE(fs::exists(folders[3] + "klvcoll.ctr")
                 && readFile(folders[3] + "klvcoll.ctr") != std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(folders[5]));

    // Site 3 still gets a status line although nothing is imported, while the refused sites 6 and
    // 7 get none.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{
                  "title: KV Kötegelő (árazás)",
                  "hint: KlV-Kötegelő (árazás...)",
                  "hint: KlV-Kötegelő (Árazás...)",
                  "status: Státusz: Árazás (Régi munka)",
                  "status: Státusz: Árazás (Új adat)",
                  "status: Státusz: Árazás (Üres)",
                  "status: Státusz: Árazás (Puffer)",
                  "status: Státusz: Árazás (SMDR)",
                  "status: Státusz: Várakozás",
                  "hint: KlV-Kötegelő",
                  "title: KV Kötegelő",
              }));
    // The sites whose folder leads out of its collection root or is a path are named in the log,
    // in the program's language.
    EXPECT_EQ(kit.logTexts(),
              (std::vector<std::string>{"Hibás gyűjtési mappa (Kilógó): Hibás telephelymappa: ../outside",
                                        "Hibás gyűjtési mappa (Almappa): Hibás telephelymappa: a/b"}));
    // The refused site's file is neither taken over nor read.
    EXPECT_EQ(readFile(folders[7] + "tele.dat"), "new records");
}

// A tele.wrk that its import kept as tele.bak (its collector wrote a new tele.dat): the new file
// is taken over and imported in the same cycle.
TEST_F(TimedImportTest, ANewTeleDatIsTakenOverOnceTheWorkFileIsKept)
{
    site(1, "Továbblépett", "s1");
    writeFile(folders[1] + "tele.wrk", "read to its end");
    writeFile(folders[1] + "tele.dat", "new records");
    // The callback moves tele.wrk to tele.bak, and each call returns 1. The first call sees the
    // old content and the second the new tele.dat, so the total of 2 shows that both were imported
    // in one Felfuz.
    klv::batch::TimedImport keeping{kit.shared, log, view, [this](int sysId) {
                                        imported.push_back(sysId);
                                        const std::string wrk = folders[sysId] + "tele.wrk";
                                        workFileAtImport.push_back(readFile(wrk) == "new records");
                                        fs::rename(wrk, folders[sysId] + "tele.bak");
                                        return 1;
                                    }};
    EXPECT_EQ(keeping.Felfuz(ImportMode::Interval, "00:05:00", kNoon), 2);
    EXPECT_EQ(imported, (std::vector<int>{1, 1}));
    EXPECT_EQ(workFileAtImport, (std::vector<bool>{false, true})) << "the old file, then the new one";
    EXPECT_FALSE(fs::exists(folders[1] + "tele.dat"));
}

TEST_F(TimedImportTest, ACollectionRootThatIsNotAbsoluteIsRefusedAndLogged)
{
    // What a relative root would reach from the working folder.
    const std::string cwd = kit.temp.sub("cwd");
    const std::string reachable = kit.temp.sub("cwd/relative/s1");
    writeFile(reachable + "tele.dat", "new records");
    writeFile(cwd + "tele.dat", "new records");
    const fs::path before = fs::current_path();
    fs::current_path(cwd);

    batchtest::SiteSetup relative;
    relative.sysId = 1;
    relative.name = "Relatív";
    relative.dir = "s1";
    relative.route = "relative";
    kit.addSite(relative, false);
    // Site 2 has an empty folder name and site 3 is a buffer site; both get a NULL ROUTE, so each
    // is refused for its empty root rather than for its folder.
    site(2, "Üres gyökér", "");
    kit.exec(kit.shared, R"(UPDATE "sys.dbf" SET ROUTE = NULL WHERE Sys_ID = 2)");
    site(3, "Puffer", "s3", "1");
    kit.exec(kit.shared, R"(UPDATE "sys.dbf" SET ROUTE = NULL WHERE Sys_ID = 3)");

    EXPECT_EQ(timed.Felfuz(ImportMode::Interval, "00:05:00", kNoon), 0);
    fs::current_path(before);
    EXPECT_TRUE(imported.empty()) << "not even the buffer site, whose folder the library would refuse";
    EXPECT_EQ(readFile(reachable + "tele.dat"), "new records");
    EXPECT_EQ(readFile(cwd + "tele.dat"), "new records");
    EXPECT_FALSE(fs::exists(reachable + "klvcoll.ctr"));
    EXPECT_FALSE(fs::exists(cwd + "klvcoll.ctr"));
    EXPECT_EQ(kit.logTexts(),
              (std::vector<std::string>{
                  "Hibás gyűjtési mappa (Relatív): Hibás gyűjtési mappa: relative nem abszolút mappa",
                  "Hibás gyűjtési mappa (Üres gyökér): Hibás gyűjtési mappa: a gyűjtés gyökérmappája (ROUTE) üres",
                  "Hibás gyűjtési mappa (Puffer): Hibás gyűjtési mappa: a gyűjtés gyökérmappája (ROUTE) üres",
              }));
}

TEST_F(TimedImportTest, NotDueImportsNothing)
{
    site(1, "Központ", "s1");
    writeFile(folders[1] + "tele.dat", "x");
    // Off never imports, and Daily at 13:00 is not yet due at noon; the empty view calls show that
    // nothing was even announced.
    EXPECT_EQ(timed.Felfuz(ImportMode::Off, "00:00:00", kNoon), 0);
    EXPECT_EQ(timed.Felfuz(ImportMode::Daily, "13:00:00", kNoon), 0);
    EXPECT_TRUE(imported.empty());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(fs::exists(folders[1] + "tele.dat"));
}

TEST_F(TimedImportTest, AnErrorStopsTheImportForThisCycleAndCountsNothing)
{
    // Both are buffer sites, so each is imported without needing a file.
    site(1, "Első", "s1", "1");
    site(2, "Második", "s2", "1");
    klv::batch::TimedImport failing{kit.shared, log, view, [this](int sysId) -> int {
                                        imported.push_back(sysId);
                                        if (sysId == 2)
                                            throw std::runtime_error("disk full");
                                        return 7;
                                    }};
    // Site 1's 7 is dropped once site 2 throws, so a failed cycle reports 0, and the exception
    // text alone is logged.
    EXPECT_EQ(failing.Felfuz(ImportMode::Interval, "00:05:00", kNoon), 0);
    EXPECT_EQ(imported, (std::vector<int>{1, 2}));
    EXPECT_EQ(view.calls.back(), "title: KV Kötegelő");
    EXPECT_EQ(kit.logTexts(), (std::vector<std::string>{"disk full"}));
    // The error does not reach the notifier.
    EXPECT_TRUE(kit.notifier.texts().empty());
    // The next attempt follows the interval.
    EXPECT_EQ(failing.Felfuz(ImportMode::Interval, "00:05:00", kNoon.addSeconds(60)), 0);
    EXPECT_EQ(imported.size(), 2u);

    // A site table that cannot be read is an error of the same kind.
    exec(kit.shared, R"(DROP TABLE "sys.dbf")");
    // The default timed object, not the failing one, is used here, so the dropped table and not an
    // earlier failure is what stops this call.
    EXPECT_EQ(timed.Felfuz(ImportMode::Interval, "00:05:00", kNoon), 0);
    EXPECT_NE(kit.logTexts().back().find("sys.dbf"), std::string::npos);
}

TEST(ImportProgress, ShowsEighteenCharactersFromTheTenth)
{
    // A monitor line: extension in 7, date, start, duration, number ...
    EXPECT_EQ(klv::batch::importProgressText("100    2024.03.0510:00:00 0:01:00 0662123456"), "24.03.0510:00:00 0");
    // Accented letters count as one character each: the 10th character is the "r" after "Á", and
    // 18 characters follow from it.
    EXPECT_EQ(klv::batch::importProgressText("12345678ÁrvíztűrőTükörfúrógépÉs"), "rvíztűrőTükörfúróg");
    // Text shorter than ten characters gives an empty result.
    EXPECT_EQ(klv::batch::importProgressText("short"), "");

    batchtest::RecordingView view;
    // The progress view is process-wide; resetting it to nullptr keeps it from pointing at this
    // local view after the test, and a call made while it is unset is dropped, as the single
    // "result:" call shows.
    klv::batch::setImportProgressView(&view);
    klv::batch::ShowImportProgress("100    2024.03.0510:00:00");
    klv::batch::setImportProgressView(nullptr);
    klv::batch::ShowImportProgress("not shown anywhere");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"result: 24.03.0510:00:00"}));
}

}  // namespace
