// The minute cycle: one cycle per clock minute in a fixed order of steps, the night upkeep
// once in minute 00:00, the monthly text list on its day, close-after, errors of a step.
#include "batch/core/minutecycle.h"
#include "batch/tests/batchtestkit.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::batch::MinuteCycle;
using TickResult = klv::batch::MinuteCycle::TickResult;

DateTime at(Date d, int h, int m, int s = 0, int ms = 0) { return DateTime{d, Time::fromHms(h, m, s, ms)}; }

DateTime halfSecondLater(DateTime t)
{
    t.time.msecs += 500;
    if (t.time.msecs >= 86400000) {
        t.time.msecs -= 86400000;
        t.date = t.date.addDays(1);
    }
    return t;
}

class MinuteCycleTest : public ::testing::Test {
protected:
    batchtest::BatchKit kit;
    klv::batch::BatchLog log{kit.bin};
    klv::batch::BatchOptions options;
    batchtest::RecordingView view;
    MinuteCycle cycle{options, log, view};
    std::vector<std::string> steps;
    int imported = 0;
    bool queued = false;     // a queued mail is due
    bool alarmOwed = false;  // an ended run left the day's alarm check half done

    MinuteCycleTest()
    {
        auto& s = cycle.steps;
        s.import = [this](const DateTime&) {
            steps.push_back("import");
            return imported;
        };
        s.nightUpkeep = [this](const DateTime&) { steps.push_back("night upkeep"); };
        s.monthCopy = [this](const DateTime&) { steps.push_back("month copy"); };
        s.logMail = [this] { steps.push_back("log mail"); };
        s.costAlarms = [this] { steps.push_back("cost alarms"); };
        s.textLists = [this](const Date& d) { steps.push_back("text lists " + d.toIso()); };
        s.jobs = [this](const klv::batch::JobClock& c) {
            steps.push_back("jobs " + std::to_string(c.dayIndex) + " " + std::to_string(c.weekdayIndex) + " "
                            + std::to_string(c.monthNumber));
        };
        s.alarmOwed = [this](const Date&) { return alarmOwed; };
        s.mailDue = [this] { return queued; };
        s.mailStart = [this] { steps.push_back("mail start"); };
    }

    // Ticks every half second from..to (inclusive) and returns the minutes in which a cycle ran.
    std::vector<std::string> tickThrough(DateTime from, DateTime to)
    {
        std::vector<std::string> ran;
        for (DateTime t = from; t <= to; t = halfSecondLater(t))
            if (cycle.tick(t) == TickResult::RanCycle)
                ran.push_back(t.time.toIso());
        return ran;
    }
};

TEST_F(MinuteCycleTest, StepsRunInTheirOrder)
{
    options.copyActive = true;
    options.logMail = true;
    imported = 3;
    queued = true;
    // Friday 2024-03-15: day index 14, weekday index 4, month number 2024 * 12 + 3.
    cycle.RunCycle(at(Date{2024, 3, 15}, 10, 30));
    EXPECT_EQ(steps, (std::vector<std::string>{"import", "month copy", "log mail", "jobs 14 4 24291", "mail start"}));
    EXPECT_TRUE(cycle.smtpSending);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"status: Státusz: Várakozás", "hint: KlV-Kötegelő", "reset"}));
}

TEST_F(MinuteCycleTest, MailAndAlarmStepsFollowTheImportAndTheOptions)
{
    struct Case {
        bool logMail, alarms;
        int imported;
        bool owed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, false, 5, false, {"import", "jobs 14 4 24291"}},
        {true,
         true,
         5,
         false,
         {"import", "log mail", "cost alarms", "jobs 14 4 24291"}},  // whatever the log mail's fate
        {false, true, 5, false, {"import", "cost alarms", "jobs 14 4 24291"}},
        {true, true, 0, false, {"import", "jobs 14 4 24291"}},                 // nothing imported: neither
        {false, true, 0, true, {"import", "cost alarms", "jobs 14 4 24291"}},  // a check left half done
        {false, false, 0, true, {"import", "jobs 14 4 24291"}},
    };
    for (const Case& c : cases) {
        steps.clear();
        options.logMail = c.logMail;
        options.alarms = c.alarms;
        imported = c.imported;
        alarmOwed = c.owed;
        cycle.RunCycle(at(Date{2024, 3, 15}, 10, 30));
        EXPECT_EQ(steps, c.expected) << c.logMail << c.alarms << c.imported << c.owed;
    }
}

TEST_F(MinuteCycleTest, OneCyclePerMinuteAndNoneInTheMinuteOfStartWhenItIsMinuteZero)
{
    // Started at 10:00:20: the last minute starts as 0, so the first cycle waits for 10:01.
    EXPECT_EQ(tickThrough(at(Date{2024, 3, 15}, 10, 0, 20), at(Date{2024, 3, 15}, 10, 3, 0)),
              (std::vector<std::string>{"10:01:00", "10:02:00", "10:03:00"}));
}

TEST_F(MinuteCycleTest, TheNightUpkeepRunsOnceInMinuteZeroOfTheDay)
{
    const Date day{2024, 3, 15};
    tickThrough(at(day, 23, 58, 30), at(day.addDays(1), 0, 2, 0));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "night upkeep"), 1);
    EXPECT_FALSE(cycle.nightUpkeepFlag());

    // A cycle that ran through minute 00:00 skips the upkeep of that night.
    steps.clear();
    cycle.steps.import = [this](const DateTime&) {
        steps.push_back("import");
        // Ticks that arrive while the import runs start nothing.
        EXPECT_EQ(cycle.tick(at(Date{2024, 3, 17}, 0, 0, 0, 200)), TickResult::Nothing);
        return 0;
    };
    EXPECT_EQ(cycle.tick(at(Date{2024, 3, 16}, 23, 59, 0)), TickResult::RanCycle);
    EXPECT_EQ(cycle.tick(at(Date{2024, 3, 17}, 0, 1, 0)), TickResult::RanCycle);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "night upkeep"), 0);
}

TEST_F(MinuteCycleTest, TheTextListStepRunsInEveryCycleWhileAPrefixIsSet)
{
    // Its day, and what a missed day says, are the step's own (textlistschedule.h).
    cycle.textListPrefix = "/srv/lists/HAVI";
    cycle.RunCycle(at(Date{2024, 1, 14}, 8, 0));
    cycle.RunCycle(at(Date{2024, 1, 15}, 8, 0));
    cycle.textListPrefix.clear();
    cycle.RunCycle(at(Date{2024, 1, 16}, 8, 0));
    std::vector<std::string> lists;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(lists),
                 [](const std::string& s) { return s.starts_with("text lists"); });
    EXPECT_EQ(lists, (std::vector<std::string>{"text lists 2024-01-14", "text lists 2024-01-15"}));
}

TEST_F(MinuteCycleTest, ACloseAfterCycleDoesTheUpkeepWhenNoneRanSinceMidnight)
{
    std::optional<Date> last;
    cycle.steps.lastNightUpkeep = [&last] { return last; };
    cycle.steps.nightUpkeep = [this, &last](const DateTime& t) {
        steps.push_back("night upkeep");
        last = t.date;
    };
    const Date day{2024, 3, 15};
    // The program that stays: only in minute 00:00.
    cycle.RunCycle(at(day, 0, 1));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "night upkeep"), 0);

    // A scheduler's runs: the first after midnight does it (none known yet, or one of yesterday),
    // the later ones of the day do not.
    cycle.closeAfter = true;
    for (const DateTime& t :
         {at(day, 0, 1), at(day, 9, 30), at(day.addDays(1), 0, 0), at(day.addDays(1), 0, 1), at(day.addDays(3), 14, 0)})
        cycle.RunCycle(t);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "night upkeep"), 3);
    EXPECT_EQ(last, day.addDays(3));
}

TEST_F(MinuteCycleTest, CloseAfterEndsInTheTickAfterTheFirstCycleWhenNoMailIsUnderway)
{
    cycle.closeAfter = true;
    const Date d{2024, 3, 15};
    EXPECT_EQ(cycle.tick(at(d, 10, 0, 30)), TickResult::Nothing);  // minute 0: no cycle yet
    queued = true;
    EXPECT_EQ(cycle.tick(at(d, 10, 1, 0)), TickResult::RanCycle);
    EXPECT_EQ(steps.back(), "mail start");
    // Its session runs on into the next minutes, which bring no other cycle: the mails it could
    // not send wait in the outbox for the next run, not for a cycle of this one.
    steps.clear();
    cycle.smtpConnected = true;
    cycle.smtpSending = false;
    EXPECT_EQ(cycle.tick(at(d, 10, 1, 0, 500)), TickResult::Nothing);
    EXPECT_EQ(cycle.tick(at(d, 10, 2, 0)), TickResult::Nothing);
    cycle.smtpConnected = false;
    cycle.smtpSending = true;
    EXPECT_EQ(cycle.tick(at(d, 10, 3, 0)), TickResult::Nothing);
    cycle.smtpSending = false;
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(cycle.tick(at(d, 10, 3, 0, 500)), TickResult::Close);

    // Without close-after the program stays.
    MinuteCycle stays{options, log, view};
    EXPECT_EQ(stays.tick(at(d, 10, 1, 0)), TickResult::RanCycle);
    EXPECT_EQ(stays.tick(at(d, 10, 1, 0, 500)), TickResult::Nothing);
}

TEST_F(MinuteCycleTest, AnErrorEndsTheCycleIntoTheLogAndTheNextMinuteRunsAgain)
{
    cycle.steps.nightUpkeep = [](const DateTime&) { throw std::runtime_error("database is locked"); };
    const Date d{2024, 3, 15};
    EXPECT_EQ(cycle.tick(at(d, 23, 59, 0)), TickResult::RanCycle);
    steps.clear();
    EXPECT_EQ(cycle.tick(at(d.addDays(1), 0, 0, 0)), TickResult::RanCycle);
    EXPECT_EQ(steps, (std::vector<std::string>{"import"}));  // the steps after the failure did not run
    EXPECT_FALSE(cycle.busy());
    EXPECT_EQ(kit.logTexts(), (std::vector<std::string>{"database is locked"}));
    EXPECT_TRUE(kit.notifier.texts().empty());  // no message waits for anyone
    steps.clear();
    EXPECT_EQ(cycle.tick(at(d.addDays(1), 0, 1, 0)), TickResult::RanCycle);
    EXPECT_EQ(steps.front(), "import");
}

}  // namespace
