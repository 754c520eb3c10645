// Scheduled jobs: when a job is due, how a finished periodic job moves on to its next period,
// and the cycles of a job table over days and months (a missed month caught up once each).
#include "batch/core/jobschedule.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;

DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return DateTime{Date{y, mo, d}, Time::fromHms(h, mi, s, ms)};
}

// The cycle's view of a moment, as the minute cycle hands it over.
JobClock clockAt(const DateTime& t)
{
    return JobClock{t.date.day - 1, t.date.dayOfWeek() - 1, t.date.year * 12 + t.date.month, t};
}

BatchJob job(JobTiming timing, int regular, DateTime start, DateTime dts, DateTime dte, bool status = false)
{
    BatchJob j;
    j.closed = true;
    j.status = status;
    j.timeType = static_cast<int>(timing);
    j.regular = regular;
    j.start = start;
    j.dts = dts;
    j.dte = dte;
    return j;
}

TEST(JobSchedule, NextMonthDate)
{
    EXPECT_EQ(NextMonthDate(at(2024, 1, 31, 10)), at(2024, 2, 29, 10));
    EXPECT_EQ(NextMonthDate(at(2023, 12, 31)), at(2024, 1, 31));
    EXPECT_EQ(NextMonthDate(at(2023, 1, 31, 23, 59, 59)), at(2023, 2, 28, 23, 59, 59));
    EXPECT_EQ(NextMonthDate(at(2024, 1, 15, 23, 59, 59), true), at(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(NextMonthDate(at(2024, 3, 30, 8), true), at(2024, 4, 30, 8));
}

TEST(JobSchedule, DueRule)
{
    const DateTime jan1 = at(2024, 1, 1), jan31 = at(2024, 1, 31, 23, 59, 59);
    struct Case {
        const char* what;
        BatchJob job;
        DateTime now;
        bool due;
    };
    BatchJob open = job(JobTiming::Once, 1, at(2024, 3, 1), jan1, jan31);
    open.closed = false;
    const Case cases[] = {
        {"an open job never runs", open, at(2024, 3, 2), false},
        {"once, start to come", job(JobTiming::Once, 1, at(2024, 3, 1, 12), jan1, jan31), at(2024, 3, 1, 11, 59),
         false},
        {"once, start passed", job(JobTiming::Once, 1, at(2024, 3, 1, 12), jan1, jan31), at(2024, 3, 1, 12, 0, 0, 300),
         true},
        {"once, done", job(JobTiming::Once, 1, at(2024, 3, 1), jan1, jan31, true), at(2024, 3, 2), false},
        {"daily in its minute", job(JobTiming::Daily, 1, at(2024, 3, 5, 6, 30), jan1, jan31),
         at(2024, 3, 5, 6, 30, 0, 400), true},
        {"daily before its minute", job(JobTiming::Daily, 1, at(2024, 3, 5, 6, 30), jan1, jan31),
         at(2024, 3, 5, 6, 29, 59), false},
        {"weekly Sunday on a Sunday", job(JobTiming::Weekly, 6, at(2024, 1, 1), jan1, jan31), at(2024, 3, 3, 9), true},
        {"weekly Sunday on a Monday", job(JobTiming::Weekly, 6, at(2024, 1, 1), jan1, jan31), at(2024, 3, 4, 9), false},
        {"monthly, the day before its day", job(JobTiming::Monthly, 4, at(2024, 1, 20), jan1, jan31),
         at(2024, 2, 4, 23, 59), false},
        {"monthly, its day in the next month", job(JobTiming::Monthly, 4, at(2024, 1, 20), jan1, jan31),
         at(2024, 2, 5, 0, 0, 0, 500), true},
        {"monthly, a missed month", job(JobTiming::Monthly, 4, at(2024, 1, 20), jan1, jan31), at(2024, 4, 10), true},
        {"monthly, not within its own period", job(JobTiming::Monthly, 0, at(2024, 1, 20), jan1, jan31),
         at(2024, 1, 31, 12), false},
        {"monthly on the 31st in a short month", job(JobTiming::Monthly, 30, at(2024, 1, 20), jan1, jan31),
         at(2024, 2, 29, 1), true},
        {"monthly over the year's end",
         job(JobTiming::Monthly, 0, at(2023, 12, 20), at(2023, 12, 1), at(2023, 12, 31, 23, 59, 59)),
         at(2024, 1, 1, 0, 0, 0, 300), true},
        {"monthly, done", job(JobTiming::Monthly, 4, at(2024, 1, 20), jan1, jan31, true), at(2024, 2, 5, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDue(c.job, clockAt(c.now)), c.due) << c.what;
}

TEST(JobSchedule, RollForward)
{
    struct Case {
        const char* what;
        BatchJob job;
        DateTime now;
        bool rolls;
        DateTime start, dts, dte;  // after the roll
    };
    const Case cases[] = {
        {"daily, the minute after its run",
         job(JobTiming::Daily, 1, at(2024, 3, 5, 6, 30), at(2024, 3, 4), at(2024, 3, 4, 23, 59, 59), true),
         at(2024, 3, 5, 6, 31), true, at(2024, 3, 6, 6, 30), at(2024, 3, 5), at(2024, 3, 5, 23, 59, 59)},
        {"daily, not yet run",
         job(JobTiming::Daily, 1, at(2024, 3, 5, 6, 30), at(2024, 3, 4), at(2024, 3, 4, 23, 59, 59)),
         at(2024, 3, 5, 6, 31),
         false,
         {},
         {},
         {}},
        {"weekly Monday job on the Tuesday",
         job(JobTiming::Weekly, 0, at(2024, 3, 4, 7), at(2024, 2, 26), at(2024, 3, 3, 23, 59, 59), true),
         at(2024, 3, 5, 0, 1), true, at(2024, 3, 11, 7), at(2024, 3, 4), at(2024, 3, 10, 23, 59, 59)},
        {"weekly Monday job still on its Monday",
         job(JobTiming::Weekly, 0, at(2024, 3, 4, 7), at(2024, 2, 26), at(2024, 3, 3, 23, 59, 59), true),
         at(2024, 3, 4, 9),
         false,
         {},
         {},
         {}},
        {"monthly calendar month",
         job(JobTiming::Monthly, 4, at(2024, 1, 20, 9), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59), true),
         at(2024, 2, 6), true, at(2024, 2, 20, 9), at(2024, 2, 1), at(2024, 2, 29, 23, 59, 59)},
        {"monthly from the 15th",
         job(JobTiming::Monthly, 4, at(2024, 1, 20, 9), at(2024, 1, 15), at(2024, 2, 14, 23, 59, 59), true),
         at(2024, 3, 6), true, at(2024, 2, 20, 9), at(2024, 2, 15), at(2024, 3, 14, 23, 59, 59)},
        {"monthly over the year's end",
         job(JobTiming::Monthly, 0, at(2023, 12, 20), at(2023, 12, 1), at(2023, 12, 31, 23, 59, 59), true),
         at(2024, 1, 2), true, at(2024, 1, 20), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59)},
        // A period that is over moves on, on its run day too and whatever START says: the next
        // period is due only from its own day.
        {"monthly on its run day",
         job(JobTiming::Monthly, 4, at(2024, 1, 20), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59), true),
         at(2024, 2, 5, 12), true, at(2024, 2, 20), at(2024, 2, 1), at(2024, 2, 29, 23, 59, 59)},
        {"monthly whose start lies ahead",
         job(JobTiming::Monthly, 4, at(2024, 3, 1), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59), true), at(2024, 2, 6),
         true, at(2024, 4, 1), at(2024, 2, 1), at(2024, 2, 29, 23, 59, 59)},
        {"monthly whose period is not over",
         job(JobTiming::Monthly, 0, at(2024, 1, 20), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59), true),
         at(2024, 1, 31, 23, 59, 59),
         false,
         {},
         {},
         {}},
        {"once never rolls",
         job(JobTiming::Once, 1, at(2024, 1, 1), at(2024, 1, 1), at(2024, 1, 2), true),
         at(2024, 3, 1),
         false,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        BatchJob j = c.job;
        ASSERT_EQ(rollsForward(j, clockAt(c.now)), c.rolls) << c.what;
        if (!c.rolls)
            continue;
        rollForward(j);
        EXPECT_FALSE(j.status) << c.what;
        EXPECT_EQ(j.start, c.start) << c.what;
        EXPECT_EQ(j.dts, c.dts) << c.what;
        EXPECT_EQ(j.dte, c.dte) << c.what;
    }
}

// The job table through the cycles: each cycle moves the done jobs on and "runs" the due ones.
class JobTableTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    klv::Database shared{kit.shared};

    JobTableTest()
    {
        CHKDB_BATMAINDB(kit.shared.c_str());
        CHKDB_BATUNITDB(kit.shared.c_str());
    }

    void add(int id, JobTiming timing, int regular, DateTime start, DateTime dts, DateTime dte, bool closed = true)
    {
        shared.execute(R"(INSERT INTO "BATMAIN.DB" (ID, SYSTEM, TYPE, LTYPE, STATUS, START, TIMETYPE, REGULAR, DTS, DTE,
                                                    CLOSED) VALUES (:id, 'Központ', 0, 2, 0, :start, :tt, :reg, :dts,
                                                    :dte, :closed))",
                       {{"id", id},
                        {"start", start},
                        {"tt", static_cast<int>(timing)},
                        {"reg", regular},
                        {"dts", dts},
                        {"dte", dte},
                        {"closed", closed}});
    }

    // One cycle at t: the periods of the jobs that ran, as "id:dts", and for a run made up
    // later " due " and the day it was due.
    std::vector<std::string> cycle(const DateTime& t)
    {
        RollJobsForward(shared, clockAt(t));
        std::vector<std::string> ran;
        for (const BatchJob& j : dueJobs(shared, clockAt(t))) {
            ran.push_back(std::to_string(j.id) + ":" + j.dts.date.toIso()
                          + (j.madeUpFor ? " due " + j.madeUpFor->toIso() : ""));
            shared.execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 1 WHERE ID = :id)", {{"id", j.id}});
        }
        return ran;
    }
};

TEST_F(JobTableTest, AMissedMonthIsCaughtUpOncePerPeriod)
{
    add(1, JobTiming::Monthly, 4, at(2024, 1, 20, 9), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59));
    add(2, JobTiming::Monthly, 4, at(2024, 1, 20, 9), at(2024, 1, 1), at(2024, 1, 31, 23, 59, 59), false);
    std::vector<std::string> ran;
    for (int minute = 0; minute < 6; ++minute)
        for (const std::string& r : cycle(at(2024, 4, 10, 8, minute)))
            ran.push_back(r);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"1:2024-01-01 due 2024-02-05", "1:2024-02-01 due 2024-03-05",
                                        "1:2024-03-01 due 2024-04-05"}));
    // April's list waits for May 5th.
    EXPECT_TRUE(cycle(at(2024, 5, 4, 23, 59)).empty());
    EXPECT_EQ(cycle(at(2024, 5, 5, 0, 0, 0, 200)), (std::vector<std::string>{"1:2024-04-01"}));
    // Moved on to May at once; May's list waits for June 5th.
    EXPECT_TRUE(cycle(at(2024, 5, 5, 0, 1)).empty());
    EXPECT_EQ(kit.one(kit.shared, R"(SELECT DTS FROM "BATMAIN.DB" WHERE ID = 1)"), "2024-05-01 00:00:00");
}

TEST_F(JobTableTest, AMonthlyJobRunsOnItsDayWhenItsLastRunWasLate)
{
    // November's list was made late, on 15 December; START lies after the turn of the year. The
    // first cycle of 1 January (a program started only then) moves it on and lists December.
    add(4, JobTiming::Monthly, 0, at(2027, 1, 10, 9), at(2026, 11, 1), at(2026, 11, 30, 23, 59, 59));
    EXPECT_EQ(cycle(at(2026, 12, 15, 10)), (std::vector<std::string>{"4:2026-11-01 due 2026-12-01"}));
    EXPECT_TRUE(cycle(at(2026, 12, 31, 23, 59)).empty());
    EXPECT_EQ(cycle(at(2027, 1, 1, 0, 0, 30)), (std::vector<std::string>{"4:2026-12-01"}));
    EXPECT_TRUE(cycle(at(2027, 1, 1, 12, 0, 30)).empty());
    EXPECT_TRUE(cycle(at(2027, 1, 2, 0, 0, 30)).empty());
}

TEST_F(JobTableTest, ADailyJobSeveralDaysBehindRunsEachMissedDayInTurn)
{
    add(7, JobTiming::Daily, 1, at(2024, 3, 1, 6, 30), at(2024, 2, 29), at(2024, 2, 29, 23, 59, 59));
    std::vector<std::string> ran;
    for (int minute = 0; minute < 8; ++minute)
        for (const std::string& r : cycle(at(2024, 3, 4, 10, minute)))
            ran.push_back(r);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"7:2024-02-29 due 2024-03-01", "7:2024-03-01 due 2024-03-02",
                                        "7:2024-03-02 due 2024-03-03", "7:2024-03-03"}));
    // In the 06:30 cycle of the next day it runs again, and is moved on a minute later.
    EXPECT_EQ(cycle(at(2024, 3, 5, 6, 30, 0, 300)), (std::vector<std::string>{"7:2024-03-04"}));
    EXPECT_TRUE(cycle(at(2024, 3, 5, 6, 31)).empty());
}

TEST_F(JobTableTest, AnEditorsSaveBetweenReadAndRollIsKept)
{
    add(3, JobTiming::Daily, 1, at(2024, 3, 1, 6, 30), at(2024, 2, 29), at(2024, 2, 29, 23, 59, 59));
    shared.execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 1)");
    // The editor opened the job again (STATUS false) with a period of its own.
    int rolled = 0;
    RollJobsForward(shared, clockAt(at(2024, 3, 2)), [&] {
        ++rolled;
        klv::Database(kit.shared).execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 0, DTS = '2024-01-01 00:00:00')");
    });
    EXPECT_EQ(rolled, 1);
    klv::Statement st = shared.prepare(R"(SELECT DTS FROM "BATMAIN.DB" WHERE ID = 3)");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).text(), "2024-01-01 00:00:00");
}

}  // namespace
