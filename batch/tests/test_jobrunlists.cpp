// The saved lists of a job's run are there once: a run that fails part way (the list folder full)
// or whose program is killed after it placed some of them leaves none of them to its rerun, which
// lists every unit once, names each in BATFILE.DB, and leaves no file of the run that did not
// end (no claim, no record, no staging folder, no temporary units file).
#include "batch/core/batchjob.h"
#include "batch/core/jobrunner.h"
#include "batch/core/outbox.h"
#include "batch/tests/batchtestkit.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/stagingfolder.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/fixedclock.h"
#include "testsupport/smalldisk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace {

using namespace klv::batch;
namespace fs = std::filesystem;
using klv::DateTime;
using klv::Time;

class JobRunLists : public ::testing::Test {
protected:
    static constexpr int kUnits = 6;
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    batchtest::RecordingView view;
    klv::testing::FixedClock clock{DateTime{{2024, 4, 2}, Time::fromHms(10, 15, 30)}};
    std::string lst = kit.site + "LST/";

    JobRunLists()
    {
        batchtest::JobSetup job;
        for (int u = 0; u < kUnits; ++u) {
            batchtest::CallSpec c;
            c.ext = unit(u);
            c.nval = 10 + u;
            kit.addCall(c);
            job.units.push_back(unit(u));
        }
        kit.addJob(job);
        fs::create_directories(lst);
    }

    static std::string unit(int u) { return std::to_string(201 + u); }

    // The job's run, as the cycle runs it; keepAlive is called after each unit's list.
    bool run(std::function<void()> keepAlive = {})
    {
        Outbox outbox(kit.temp.sub("outbox"), log);
        outbox.open({});
        JobRunner::Steps steps;
        steps.keepAlive = std::move(keepAlive);
        JobRunner runner(kit.shared, log, view, outbox, steps);
        klv::Database shared(kit.shared);
        BatchJob job;
        return readJob(shared, 1, job) && runner.RunJob(job);
    }

    size_t storesThere() const
    {
        size_t n = 0;
        for (const auto& f : fs::directory_iterator(lst))
            n += klv::lists::listOfStoreFile(f.path().filename().string()).has_value();
        return n;
    }

    // Each unit's lists in the folder, by unit (their units files name it), and what else is
    // there of the run: anything but the lists, the folder's own index and the names' index.
    void expectEachUnitOnce()
    {
        std::map<std::string, int> lists;
        std::vector<std::string> others;
        for (const auto& f : fs::directory_iterator(lst)) {
            const std::string file = f.path().filename().string();
            if (const auto name = klv::lists::listOfStoreFile(file)) {
                EXPECT_TRUE(fs::exists(lst + *name + ".txt")) << file;
                ++lists[klv::readFileBytes(lst + *name + ".txt").bytes];
            } else if (!file.ends_with(".txt") && !klv::lists::isStoreFile(file) && file != ".klvlists") {
                others.push_back(file);
            }
        }
        for (int u = 0; u < kUnits; ++u)
            EXPECT_EQ(lists[unit(u) + "\r\n"], 1) << unit(u);
        EXPECT_EQ(lists.size(), size_t{kUnits});
        EXPECT_TRUE(others.empty()) << others.front();
        for (const auto& f : fs::directory_iterator(lst + ".klvlists/"))
            EXPECT_TRUE(f.path().filename().string().starts_with("names.sqlite")) << f.path();
        for (const auto& f : fs::directory_iterator(kit.site))
            EXPECT_FALSE(f.path().filename().string().starts_with(".klvstaging")) << f.path();
        EXPECT_EQ(kit.one(kit.shared, R"(SELECT COUNT(*) FROM "BATFILE.DB")"), std::to_string(kUnits));
        EXPECT_EQ(kit.one(kit.shared, R"(SELECT STATUS FROM "BATMAIN.DB")"), "1");
    }
};

TEST_F(JobRunLists, ARunThatFailsPartWayTakesBackItsListsAndTheRerunListsEachUnitOnce)
{
    klv::testing::SmallDisk disk(lst, "64m");
    if (!disk.unavailable().empty())
        GTEST_SKIP() << "the full-disk case is skipped: " << disk.unavailable();
    klv::lists::ListNames(lst).find("none");  // the programs' own files there first
    // Room for the staging folder and its lock, the names' journal files and the run's record,
    // three lists of a store and a units file each, and the fourth's claim and store.
    ASSERT_TRUE(disk.limitFiles(2 + 2 + 1 + 3 * 2 + 2));
    EXPECT_FALSE(run());
    EXPECT_EQ(storesThere(), 0u) << "the lists the failed run placed are taken back";
    EXPECT_EQ(kit.one(kit.shared, R"(SELECT COUNT(*) FROM "BATFILE.DB")"), "0");

    ASSERT_TRUE(disk.limitFiles(1000));
    clock.advanceSeconds(60);
    EXPECT_TRUE(run());
    expectEachUnitOnce();
}

TEST_F(JobRunLists, ARunKilledAfterSomeListsLeavesNoneTwice)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        run([this] {
            if (storesThere() == 3)
                ::raise(SIGSTOP);
        });
        ::_exit(0);
    }
    ASSERT_TRUE(klv::testing::waitForChildStop(child));
    ::kill(child, SIGKILL);
    ASSERT_TRUE(klv::testing::waitForChild(child));
    EXPECT_EQ(storesThere(), 3u);

    clock.advanceSeconds(60);
    EXPECT_TRUE(run());
    expectEachUnitOnce();
    const std::vector<std::string> lines = kit.logTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("A(z) 1. feladat félbemaradt futásának listái törölve: E_201_2024-04-02_101530, ");
    })) << "the lists taken back are named in the log";
}

}  // namespace
