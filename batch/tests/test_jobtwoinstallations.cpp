// Two installations (program folders, each with its own outbox and state file) serve one data
// folder. The first is killed while it marks a job's period done, its mail staged: another
// program holds the shared store then, as the sqlite3 shell does. At its next start the first
// mails its staged lists only when the period is its own run's: after the second ran the period
// the job's lists go once, from the second.
#include "batch/core/batchjob.h"
#include "batch/core/batchstate.h"
#include "batch/core/jobrunner.h"
#include "batch/core/outbox.h"
#include "batch/tests/batchtestkit.h"
#include "platform/store/database.h"
#include "testsupport/childprocess.h"
#include "testsupport/fixedclock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace {

using namespace klv::batch;
namespace fs = std::filesystem;
using klv::DateTime;
using klv::Time;

class TwoInstallations : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    batchtest::RecordingView view;
    klv::testing::FixedClock clock{DateTime{{2024, 4, 2}, Time::fromHms(10, 15, 30)}};
    std::string sharedState = sharedStateFilePath(kit.shared);
    BatchJob job;

    TwoInstallations()
    {
        batchtest::CallSpec c;
        c.ext = "201";
        c.nval = 10;
        kit.addCall(c);
        batchtest::JobSetup setup;
        setup.units = {"201"};
        setup.exportType = 1;
        setup.mails = {"lista@example.com"};
        kit.addJob(setup);
        fs::create_directories(kit.site + "LST");
        klv::Database shared(kit.shared);
        readJob(shared, 1, job);
    }

    std::string outboxOf(const std::string& who) { return kit.temp.path() + who + "/klvbatch.outbox/"; }
    std::string stateOf(const std::string& who) { return kit.temp.path() + who + "/klvbatch.state"; }

    JobRunner::Steps steps(const std::string& who)
    {
        JobRunner::Steps s;
        s.statePath = stateOf(who);
        s.sharedStatePath = sharedState;
        // The export of each table, as a file of the installation's own name in the list folder.
        s.exporter = [this, who](const BatchJob&, const std::string& table, double) {
            const std::string file = kit.site + "LST/" + table + "." + who + ".xls";
            batchtest::writeFile(file, who);
            return file;
        };
        return s;
    }

    // The installation's start (its outbox settled) and, when run, the job's run.
    size_t start(const std::string& who, bool run)
    {
        fs::create_directories(kit.temp.path() + who);
        Outbox outbox(outboxOf(who), log);
        JobRunner runner(kit.shared, log, view, outbox, steps(who));
        outbox.open([&](const std::string& group) { return runner.committed(group).value_or(false); });
        if (run) {
            EXPECT_TRUE(runner.RunJob(job)) << who;
        }
        return outbox.mails().size();
    }

    // The first installation's run, killed while it waits for the shared store to mark the
    // period done.
    void killWhileMarkingDone(const std::string& who)
    {
        fs::create_directories(kit.temp.path() + who);
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open((kit.shared + klv::kStoreFileName).c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            klv::Database::setDefaultBusyTimeoutMs(INT_MAX);
            Outbox outbox(outboxOf(who), log);
            outbox.open({});
            JobRunner(kit.shared, log, view, outbox, steps(who)).RunJob(job);
            ::_exit(0);
        }
        const std::string staged = outboxOf(who) + "staging/" + JobRunner::mailGroup(job);
        const auto deadline = std::chrono::steady_clock::now() + klv::testing::kChildDeadline;
        while (!(fs::exists(staged) && readJobPeriodRunner(sharedState, job.id, "20240301000000"))
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(child, SIGKILL);
        klv::testing::waitForChild(child);
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        ASSERT_TRUE(fs::exists(staged)) << "the run did not reach the marking of its period within the deadline";
        ASSERT_EQ(kit.one(kit.shared, R"(SELECT STATUS FROM "BATMAIN.DB")"), "0");
    }
};

TEST_F(TwoInstallations, AMailStagedByAKilledRunGoesOnlyWhenThePeriodIsItsOwnRun)
{
    struct Case {
        const char* what;
        bool secondRuns;  // the second installation runs the period before the first starts again
    };
    for (const Case c : {Case{"the second ran the period", true}, Case{"nobody ran it since", false}}) {
        SCOPED_TRACE(c.what);
        killWhileMarkingDone("first");
        if (HasFatalFailure())
            return;
        if (c.secondRuns) {
            EXPECT_EQ(start("second", true), 1u);
        }
        // The first's next start, and its run of the job when it is still due.
        EXPECT_EQ(start("first", !c.secondRuns), c.secondRuns ? 0u : 1u) << "the job's lists are mailed once";
        EXPECT_FALSE(fs::exists(outboxOf("first") + "staging/" + JobRunner::mailGroup(job)));
        EXPECT_EQ(kit.one(kit.shared, R"(SELECT STATUS FROM "BATMAIN.DB")"), "1");
        EXPECT_EQ(kit.one(kit.shared, R"(SELECT COUNT(*) FROM "BATFILE.DB")"), "1");

        // The period stays the work of the one that marked it done, for either's later start.
        const std::string runner = c.secondRuns ? "second" : "first", other = c.secondRuns ? "first" : "second";
        Outbox spare(kit.temp.sub("spare"), log);
        EXPECT_EQ(JobRunner(kit.shared, log, view, spare, steps(runner)).committed(JobRunner::mailGroup(job)), true);
        EXPECT_EQ(JobRunner(kit.shared, log, view, spare, steps(other)).committed(JobRunner::mailGroup(job)), false);
        // A period an earlier version ran names nobody: its staged mail goes.
        JobRunner::Steps old = steps(other);
        old.sharedStatePath = kit.temp.path() + "old.state";
        EXPECT_EQ(JobRunner(kit.shared, log, view, spare, old).committed(JobRunner::mailGroup(job)), true);

        kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET STATUS = 0)");
        kit.exec(kit.shared, R"(DELETE FROM "BATFILE.DB")");
        fs::remove_all(kit.temp.path() + "first");
        fs::remove_all(kit.temp.path() + "second");
        fs::remove(sharedState);
    }
}

}  // namespace
