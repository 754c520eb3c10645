// When the timed import is due: daily at a time, at an interval, and with odd time texts.
#include "batch/core/importschedule.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::batch::ImportMode;
using klv::batch::ImportSchedule;

DateTime at(int day, int h, int m, int s = 0, int ms = 300)
{
    return DateTime{Date{2024, 3, day}, Time::fromHms(h, m, s, ms)};
}

TEST(ImportTime, TextsAndThresholds)
{
    struct Case {
        const char* text;
        std::optional<int> seconds;
        int threshold;
    };
    const Case cases[] = {
        {"06:00:00", 21600, 21541},  // lowered by 59 seconds
        {"00:05:00", 300, 241},     {"00:01:00", 60, 1},
        {"00:00:30", 30, 30},                                       // below a minute: used as it is
        {"6:00", 21600, 21541},     {"24:00:00", std::nullopt, 1},  // not a time: 00:01:00 lowered to 00:00:01
        {"12:3", std::nullopt, 1},  {"ab:cd:ef", std::nullopt, 1},
        {"", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(klv::batch::parseTimeText(c.text), c.seconds) << c.text;
        EXPECT_EQ(klv::batch::importThresholdSeconds(c.text), c.threshold) << c.text;
    }
}

TEST(ImportSchedule, DailyImportsOnceADayAtTheFirstCycleAfterItsTime)
{
    ImportSchedule s;
    const char* six = "06:00:00";
    EXPECT_FALSE(s.isDue(ImportMode::Daily, six, at(4, 5, 59)));
    ASSERT_TRUE(s.isDue(ImportMode::Daily, six, at(4, 6, 0)));
    s.markStarted(at(4, 6, 0));
    for (const DateTime& later : {at(4, 6, 1), at(4, 12, 0), at(4, 23, 59)})
        EXPECT_FALSE(s.isDue(ImportMode::Daily, six, later));
    EXPECT_FALSE(s.isDue(ImportMode::Daily, six, at(5, 0, 0)));
    EXPECT_TRUE(s.isDue(ImportMode::Daily, six, at(5, 6, 0)));

    // After a restart at 09:00 the last import date is empty again.
    ImportSchedule restarted;
    EXPECT_TRUE(restarted.isDue(ImportMode::Daily, six, at(4, 9, 0)));
}

TEST(ImportSchedule, IntervalImportsAtStartThenEveryInterval)
{
    ImportSchedule s;
    const char* five = "00:05:00";
    ASSERT_TRUE(s.isDue(ImportMode::Interval, five, at(4, 10, 2)));
    s.markStarted(at(4, 10, 2));
    for (int m = 3; m <= 6; ++m)
        EXPECT_FALSE(s.isDue(ImportMode::Interval, five, at(4, 10, m))) << m;
    // The cycle five minutes later starts a few milliseconds into its minute.
    EXPECT_TRUE(s.isDue(ImportMode::Interval, five, at(4, 10, 7, 0, 10)));
    // Over midnight the interval counts on.
    s.markStarted(at(4, 23, 58));
    EXPECT_FALSE(s.isDue(ImportMode::Interval, five, at(5, 0, 2)));
    EXPECT_TRUE(s.isDue(ImportMode::Interval, five, at(5, 0, 3)));
}

TEST(ImportSchedule, ShortAndUnreadableIntervalsImportInEveryCycle)
{
    for (const char* text : {"00:00:30", "nonsense"}) {
        ImportSchedule s;
        for (int m = 0; m < 4; ++m) {
            EXPECT_TRUE(s.isDue(ImportMode::Interval, text, at(4, 10, m))) << text << " minute " << m;
            s.markStarted(at(4, 10, m));
        }
    }
}

TEST(ImportSchedule, OffIsNeverDue)
{
    ImportSchedule s;
    EXPECT_FALSE(s.isDue(ImportMode::Off, "00:00:00", at(4, 10, 0)));
    EXPECT_FALSE(s.isDue(ImportMode::Off, "00:05:00", at(4, 10, 0)));
}

}  // namespace
