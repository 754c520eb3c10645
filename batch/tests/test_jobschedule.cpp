// Scheduled jobs: when a job is due, how a finished periodic job moves on to its next period,
// and the cycles of a job table over days and months (a missed month caught up once each).
#include "batch/core/batchstate.h"
#include "batch/core/jobrunner.h"
#include "batch/core/jobschedule.h"
#include "batch/tests/batchtestkit.h"
#include "dbstru/klvdbstru.h"
#include "platform/store/database.h"
#include "testsupport/fixedclock.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;

// Builds a moment from its parts; the time parts default to midnight. So at(2024, 1, 1) is the
// first second of a period, and period ends are written out with 23:59:59.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return DateTime{Date{y, mo, d}, Time::fromHms(h, mi, s, ms)};
}

// The cycle's view of a moment, as the minute cycle hands it over.
JobClock clockAt(const DateTime& t)
{
    // The day of the month and the day of the week are both counted from zero. The tests use
    // regular 0 for Monday and 6 for Sunday, and regular 4 for the 5th. The month counter year *
    // 12 + month runs on across the year's end: December 2023 gives 24288 and January 2024 gives
    // 24289.
    return JobClock{t.date.day - 1, t.date.dayOfWeek() - 1, t.date.year * 12 + t.date.month, t};
}

// Builds a job that is closed, and so eligible to run. A status of false means it has not yet run
// in its current period. The timing enum is stored as the int that BatchJob keeps.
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

// The day is held where the next month has it and cut down to that month's last day where it does
// not; the time of day is kept. So January 31st becomes February 29th in 2024 and February 28th in
// 2023. With the second argument true, both cases shown land on the next month's last day: the
// 15th goes to February 29th and March 30th goes to April 30th.
TEST(JobSchedule, NextMonthDate)
{
    EXPECT_EQ(NextMonthDate(at(2024, 1, 31, 10)), at(2024, 2, 29, 10));
    EXPECT_EQ(NextMonthDate(at(2023, 12, 31)), at(2024, 1, 31));
    EXPECT_EQ(NextMonthDate(at(2023, 1, 31, 23, 59, 59)), at(2023, 2, 28, 23, 59, 59));
    EXPECT_EQ(NextMonthDate(at(2024, 1, 15, 23, 59, 59), true), at(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(NextMonthDate(at(2024, 3, 30, 8), true), at(2024, 4, 30, 8));
}

// A monthly job is due from day index regular + 1 of the month after its period. With regular 4
// and a January period, it is due from February 5th at midnight. It stays due in any later month
// until it runs, and never within its own period.
TEST(JobSchedule, DueRule)
{
    const DateTime jan1 = at(2024, 1, 1), jan31 = at(2024, 1, 31, 23, 59, 59);
    struct Case {
        const char* what;
        BatchJob job;
        DateTime now;
        bool due;
    };
    // Its start passed a day earlier, yet it is not due, because closed is false.
    BatchJob open = job(JobTiming::Once, 1, at(2024, 3, 1), jan1, jan31);
    open.closed = false;
    // The "short month" case has regular 30 (the 31st). February 2024 has 29 days, and the job is
    // due on the 29th. The year's-end case is due from the first moment of January 1st.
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
    // Each case names itself in the failure message, so one failing row does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(isDue(c.job, clockAt(c.now)), c.due) << c.what;
}

// rollsForward only decides whether the job may move on. rollForward then moves start and the
// period one step and clears status. A daily job moves on only once it has run (status true) and
// its start has passed. A monthly job moves on once its period is over, on its run day too.
TEST(JobSchedule, RollForward)
{
    struct Case {
        const char* what;
        BatchJob job;
        DateTime now;
        bool rolls;
        // These are read only where rolls is true; the rows that do not roll leave them empty.
        DateTime start, dts, dte;  // after the roll
    };
    // Worked example, "monthly from the 15th": the period January 15th to February 14th becomes
    // February 15th to March 14th, and start moves from January 20th to February 20th. In "monthly
    // whose start lies ahead", start still moves by one month, from March 1st to April 1st, while
    // the period goes from January to February.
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
        // The case is copied because rollForward changes the job in place and the table is const.
        BatchJob j = c.job;
        ASSERT_EQ(rollsForward(j, clockAt(c.now)), c.rolls) << c.what;
        // A row that does not roll has no expected values to compare, so only the decision is
        // checked.
        if (!c.rolls)
            continue;
        rollForward(j);
        EXPECT_FALSE(j.status) << c.what;
        EXPECT_EQ(j.start, c.start) << c.what;
        EXPECT_EQ(j.dts, c.dts) << c.what;
        EXPECT_EQ(j.dte, c.dte) << c.what;
    }
}

// duePeriods counts the periods due at the given moment and stops at the cap in its third
// argument. For the daily job, the period of March 4th, 2024 through that of March 4th, 2026 comes
// to 730 + 1 = 731. For the monthly job, January 2016 to December 2025 makes 120, and January and
// February 2026 make 122. February counts because March 5th is already its due day.
TEST(JobSchedule, PeriodsDue)
{
    const DateTime now = at(2026, 3, 5, 10);
    const BatchJob daily = job(JobTiming::Daily, 1, at(2024, 3, 5, 6, 30), at(2024, 3, 4), at(2024, 3, 4, 23, 59, 59));
    EXPECT_EQ(duePeriods(daily, clockAt(now), 1000000), 731) << "two years behind, today's run included";
    // With kMostMadeUpPeriods as the cap, the count is cut to that cap.
    EXPECT_EQ(duePeriods(daily, clockAt(now), kMostMadeUpPeriods), kMostMadeUpPeriods);
    // At 06:00 the 06:30 start has not come, so no period is due yet.
    EXPECT_EQ(duePeriods(daily, clockAt(at(2024, 3, 5, 6)), 1000000), 0) << "not due yet";
    const BatchJob monthly = job(JobTiming::Monthly, 4, at(2016, 1, 20), at(2016, 1, 1), at(2016, 1, 31, 23, 59, 59));
    EXPECT_EQ(duePeriods(monthly, clockAt(now), 1000000), 122) << "January 2016 to February 2026, ten years on";
    const BatchJob weekly = job(JobTiming::Weekly, 3, at(2024, 3, 7), at(2024, 2, 29), at(2024, 3, 6, 23, 59, 59));
    // The weekly job's period ends on March 6th, 2024, yet only one period is counted, as its
    // message says.
    EXPECT_EQ(duePeriods(weekly, clockAt(now), 1000000), 1) << "a weekly job runs on its day, once";
}

// A job that last ran by a clock a period or more ahead goes back to the latest period due now;
// a clock ahead by less is left alone, so that no period is listed twice.
TEST(JobSchedule, AScheduleSetByAClockAheadComesBackToNow)
{
    // The weekly case's regular 3 is this weekday, which is why its moved start falls on today.
    const DateTime now = at(2026, 3, 5, 10);  // a Thursday
    const struct {
        const char* what;
        BatchJob job;
        DateTime lastRun;
        bool moved;
        DateTime start, dts, dte;
    } cases[] = {
        {"daily, a year ahead",
         job(JobTiming::Daily, 1, at(2027, 3, 6, 6, 30), at(2027, 3, 5), at(2027, 3, 5, 23, 59, 59), true),
         at(2027, 3, 5, 10), true, at(2026, 3, 5, 6, 30), at(2026, 3, 4), at(2026, 3, 4, 23, 59, 59)},
        {"daily, five minutes ahead",
         job(JobTiming::Daily, 1, at(2026, 3, 6, 6, 30), at(2026, 3, 5), at(2026, 3, 5, 23, 59, 59), true),
         at(2026, 3, 5, 10, 5),
         false,
         {},
         {},
         {}},
        {"daily, ahead but its schedule is not",
         job(JobTiming::Daily, 1, at(2026, 3, 5, 6, 30), at(2026, 3, 4), at(2026, 3, 4, 23, 59, 59), true),
         at(2027, 3, 5, 10),
         false,
         {},
         {},
         {}},
        {"weekly, a year ahead",
         job(JobTiming::Weekly, 3, at(2027, 3, 11), at(2027, 2, 25), at(2027, 3, 3, 23, 59, 59), true),
         at(2027, 3, 4, 10), true, at(2026, 3, 5), at(2026, 2, 19), at(2026, 2, 25, 23, 59, 59)},
        {"monthly, a year ahead",
         job(JobTiming::Monthly, 4, at(2027, 2, 5), at(2027, 1, 1), at(2027, 1, 31, 23, 59, 59), true),
         at(2027, 2, 5, 10), true, at(2026, 3, 5), at(2026, 2, 1), at(2026, 2, 28, 23, 59, 59)},
        {"monthly, two weeks ahead",
         job(JobTiming::Monthly, 4, at(2026, 4, 5), at(2026, 3, 1), at(2026, 3, 31, 23, 59, 59), true),
         at(2026, 3, 19, 10),
         false,
         {},
         {},
         {}},
        {"once",
         job(JobTiming::Once, 1, at(2027, 3, 5), at(2027, 3, 1), at(2027, 3, 2), true),
         at(2027, 3, 5, 10),
         false,
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BatchJob j = c.job;
        // bringBackFromAhead compares the last run and the schedule with now. It moves the job
        // only when both are ahead by a full period or more. In the daily case a year ahead, the
        // job goes back to the period of March 4th, 2026 with start 06:30 today, which is already
        // due at 10:00.
        ASSERT_EQ(bringBackFromAhead(j, c.lastRun, clockAt(now)), c.moved);
        // A row that is left alone must keep its start exactly as it was, so no period is listed
        // twice.
        if (!c.moved) {
            EXPECT_EQ(j.start, c.job.start);
            continue;
        }
        // A moved job is open again in its period, so the cycle can run it.
        EXPECT_FALSE(j.status);
        EXPECT_EQ(j.start, c.start);
        EXPECT_EQ(j.dts, c.dts);
        EXPECT_EQ(j.dte, c.dte);
    }
}

// The job table through the cycles: each cycle moves the done jobs on and "runs" the due ones.
class JobTableTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    // This connection serves both the inserts and the cycles' reads and rolls.
    klv::Database shared{kit.shared};

    JobTableTest()
    {
        // The job table is made ready here, because add() inserts into BATMAIN.DB straight away.
        CHKDB_BATMAINDB(kit.shared.c_str());
        CHKDB_BATUNITDB(kit.shared.c_str());
    }

    // Each job is inserted with STATUS 0 (not yet run). Passing closed as false gives a job that
    // the due rule never runs.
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
        // The roll comes before the due check. A job marked run in the previous cycle can then
        // move on and be due again in this one. That is how a backlog is worked off one period per
        // cycle.
        RollJobsForward(shared, clockAt(t));
        std::vector<std::string> ran;
        // madeUpFor is set only for a run made up for an earlier due day. A run on its own due day
        // has no " due " part.
        for (const BatchJob& j : dueJobs(shared, clockAt(t))) {
            ran.push_back(std::to_string(j.id) + ":" + j.dts.date.toIso()
                          + (j.madeUpFor ? " due " + j.madeUpFor->toIso() : ""));
            // Marking the job run stands in for a real run. A run job is no longer due and can be
            // rolled in the next cycle; without this it would be listed again each cycle.
            shared.execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 1 WHERE ID = :id)", {{"id", j.id}});
        }
        return ran;
    }
};

// Job 2 is open (closed false), so only job 1 may appear. Over six cycles on April 10th, January,
// February and March are each made up once, one per cycle. After that nothing runs, because
// April's period is due only from May 5th.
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
    // This is April's period on its own due day, so it has no " due " part.
    EXPECT_EQ(cycle(at(2024, 5, 5, 0, 0, 0, 200)), (std::vector<std::string>{"1:2024-04-01"}));
    // Moved on to May at once; May's list waits for June 5th.
    EXPECT_TRUE(cycle(at(2024, 5, 5, 0, 1)).empty());
    // The stored period shows that the roll happened in the cycle a minute later.
    EXPECT_EQ(kit.one(kit.shared, R"(SELECT DTS FROM "BATMAIN.DB" WHERE ID = 1)"), "2024-05-01 00:00:00");
}

// With regular 0, a monthly period is due from the 1st of the next month, so November's period was
// due on December 1st.
TEST_F(JobTableTest, AMonthlyJobRunsOnItsDayWhenItsLastRunWasLate)
{
    // November's list was made late, on 15 December; START lies after the turn of the year. The
    // first cycle of 1 January (a program started only then) moves it on and lists December.
    add(4, JobTiming::Monthly, 0, at(2027, 1, 10, 9), at(2026, 11, 1), at(2026, 11, 30, 23, 59, 59));
    EXPECT_EQ(cycle(at(2026, 12, 15, 10)), (std::vector<std::string>{"4:2026-11-01 due 2026-12-01"}));
    EXPECT_TRUE(cycle(at(2026, 12, 31, 23, 59)).empty());
    EXPECT_EQ(cycle(at(2027, 1, 1, 0, 0, 30)), (std::vector<std::string>{"4:2026-12-01"}));
    // After December's run on January 1st, January's period is due only from February 1st, so the
    // later cycles run nothing.
    EXPECT_TRUE(cycle(at(2027, 1, 1, 12, 0, 30)).empty());
    EXPECT_TRUE(cycle(at(2027, 1, 2, 0, 0, 30)).empty());
}

TEST_F(JobTableTest, ADailyJobSeveralDaysBehindRunsEachMissedDayInTurn)
{
    // The period is February 29th, 2024 and the daily start is 06:30. On March 4th at 10:00, four
    // periods are due: three made up for March 1st, 2nd and 3rd, and March 3rd's on time at
    // today's 06:30.
    add(7, JobTiming::Daily, 1, at(2024, 3, 1, 6, 30), at(2024, 2, 29), at(2024, 2, 29, 23, 59, 59));
    std::vector<std::string> ran;
    // Eight cycles are run although only four periods are due, so the later cycles must stay
    // empty.
    for (int minute = 0; minute < 8; ++minute)
        for (const std::string& r : cycle(at(2024, 3, 4, 10, minute)))
            ran.push_back(r);
    EXPECT_EQ(ran,
              (std::vector<std::string>{"7:2024-02-29 due 2024-03-01", "7:2024-03-01 due 2024-03-02",
                                        "7:2024-03-02 due 2024-03-03", "7:2024-03-03"}));
    // In the 06:30 cycle of the next day it runs again, and is moved on a minute later.
    EXPECT_EQ(cycle(at(2024, 3, 5, 6, 30, 0, 300)), (std::vector<std::string>{"7:2024-03-04"}));
    // At 06:31 the job has moved on to March 5th's period, which is due only the next day.
    EXPECT_TRUE(cycle(at(2024, 3, 5, 6, 31)).empty());
}

TEST_F(JobTableTest, AnEditorsSaveBetweenReadAndRollIsKept)
{
    add(3, JobTiming::Daily, 1, at(2024, 3, 1, 6, 30), at(2024, 2, 29), at(2024, 2, 29, 23, 59, 59));
    // The job has run, so the roll below moves it on unless the editor's save is kept.
    shared.execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 1)");
    // The editor opened the job again (STATUS false) with a period of its own.
    int rolled = 0;
    // The third argument is called by RollJobsForward between its read of the table and its write.
    // Here it plays an editor saving through a separate connection. The roll must not write over
    // that save.
    RollJobsForward(shared, clockAt(at(2024, 3, 2)), [&] {
        ++rolled;
        klv::Database(kit.shared).execute(R"(UPDATE "BATMAIN.DB" SET STATUS = 0, DTS = '2024-01-01 00:00:00')");
    });
    // One job was rolled, so the callback ran once.
    EXPECT_EQ(rolled, 1);
    klv::Statement st = shared.prepare(R"(SELECT DTS FROM "BATMAIN.DB" WHERE ID = 3)");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.field(0).text(), "2024-01-01 00:00:00");
}

// Whole runs of a job with no units (nothing to list, so each run is quick) by the job runner, on
// a clock that the test sets.
class JobRunnerTest : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    batchtest::RecordingView view;
    Outbox outbox{kit.temp.sub("outbox"), log};
    std::vector<std::string> events;
    // The state file keeps each job's last run time, which readJobLastRun reads back.
    std::string state = kit.bin + "klvbatch.state";
    klv::testing::FixedClock clock{at(2026, 3, 5, 10)};

    // This daily job is two years behind the fixed clock of March 5th, 2026.
    JobRunnerTest()
    {
        outbox.open({});
        batchtest::JobSetup daily;
        daily.timeType = static_cast<int>(JobTiming::Daily);
        daily.start = at(2024, 3, 5, 6, 30);
        daily.dts = at(2024, 3, 4);
        daily.dte = at(2024, 3, 4, 23, 59, 59);
        kit.addJob(daily);
    }

    // One cycle at t: the runner's log lines.
    std::vector<std::string> cycle(const DateTime& t)
    {
        // The runner reads the clock itself, so the clock is set to the cycle's moment first.
        clock.set(t);
        JobRunner::Steps steps;
        steps.logEvent = [this](const std::string& line) { events.push_back(line); };
        steps.statePath = state;
        // The log gathers lines across cycles, so only the lines added by this cycle are returned.
        const size_t before = kit.logTexts().size();
        JobRunner(kit.shared, log, view, outbox, std::move(steps)).RunJobs(clockAt(t));
        const std::vector<std::string> lines = kit.logTexts();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    }
    // Each run writes one line that starts with "Gyujtes: " and contains " megnyitás, ", so
    // counting these lines counts the runs.
    std::vector<std::string> runs(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.starts_with("Gyujtes: ") && l.find(" megnyitás, ") != std::string::npos)
                out.push_back(l);
        return out;
    }
    // The period start and the status are joined, so one compare checks both the roll and the run.
    std::string period() const { return kit.one(kit.shared, R"(SELECT DTS || ' ' || STATUS FROM "BATMAIN.DB")"); }
};

// Two years behind: the last 31 days are made up, the 700 before them are left and named.
TEST_F(JobRunnerTest, AJobFarBehindMakesUpItsLast31PeriodsAndNamesTheOlderOnes)
{
    // 731 periods are due but at most 31 are made up, so the other 700 are named in one line. The
    // same line goes to the logEvent hook.
    const std::vector<std::string> lines = cycle(at(2026, 3, 5, 10));
    const std::string left = "A(z) 1. feladat 700 régebbi időszaka kimaradt (2024.03.04 00:00:00 - 2026.02.01 "
                             "23:59:59): legfeljebb az utolsó 31 időszak pótolható.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), left), 1);
    EXPECT_EQ(events, (std::vector<std::string>{left})) << "in the event log too";
    EXPECT_EQ(runs(lines).size(), 31u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("A(z) 1. feladat pótolt futása: "); }),
              30)
        << "each made up for its own day, today's on time";
    // The last of the 31 runs was March 4th's period, which was due today at 06:30. The job is
    // left there, marked run.
    EXPECT_EQ(period(), "2026-03-04 00:00:00 1");
    EXPECT_TRUE(runs(cycle(at(2026, 3, 5, 10, 1))).empty());
}

// A run by a clock a year ahead lists the days to come (at most 31 of them) and leaves the job
// a year on. Once the clock is right, the job is due at once, with a word, and goes on daily.
TEST_F(JobRunnerTest, AJobRunByAClockAYearAheadIsDueNowOnceTheClockIsRight)
{
    // The job is put into its current period before the clock jumps ahead.
    kit.exec(kit.shared, R"(UPDATE "BATMAIN.DB" SET START = '2026-03-05 06:30:00', DTS = '2026-03-04 00:00:00',
                                                     DTE = '2026-03-04 23:59:59')");
    // A year ahead, the periods from March 4th, 2026 to March 4th, 2027 are due, 366 in all. Only
    // 31 are run, and the job is left in the last of them.
    EXPECT_EQ(runs(cycle(at(2027, 3, 5, 10))).size(), 31u);
    EXPECT_EQ(period(), "2027-03-04 00:00:00 1");
    EXPECT_EQ(readJobLastRun(state, 1), at(2027, 3, 5, 10));

    events.clear();
    // The last run a year ahead is more than a period after now. The job goes back to March 4th's
    // period, is due at once and runs once, and the message about the clock is logged.
    const std::vector<std::string> lines = cycle(at(2026, 3, 5, 10, 1));
    const std::string word = "A(z) 1. feladat utolsó futása (2027.03.05 10:00:00) későbbi az óra szerinti mostnál: "
                             "a feladat most esedékes, a(z) 2026.03.04 00:00:00 - 2026.03.04 23:59:59 időszakkal.";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), word), 1);
    EXPECT_EQ(events, (std::vector<std::string>{word}));
    EXPECT_EQ(runs(lines).size(), 1u);
    EXPECT_EQ(period(), "2026-03-04 00:00:00 1");
    EXPECT_EQ(readJobLastRun(state, 1), at(2026, 3, 5, 10, 1));

    // A minute later the job has run in its period, so nothing is due.
    EXPECT_TRUE(runs(cycle(at(2026, 3, 5, 10, 2))).empty());
    // The next day at 06:30 it has moved on to March 5th's period and runs as a normal daily job.
    EXPECT_EQ(runs(cycle(at(2026, 3, 6, 6, 30, 0, 300))).size(), 1u) << "the next day as ever";
    EXPECT_EQ(period(), "2026-03-05 00:00:00 1");
}

}  // namespace
