/*
 * Tests the day-number scale of Date and DateTime: known days both ways, ISO text for edge years,
 * and the time fraction before the epoch and near midnight.
 */
#include "common/datetime.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(DayNumber, CalendarDays)
{
    struct Case {
        Date date;
        int64_t days;
    };
    // Day 0 is 1899-12-30, so 1 March 1900 being day 61 shows no 29 February is counted in 1900.
    const Case cases[] = {
        {{1899, 12, 30}, 0},    {{1899, 12, 31}, 1},
        {{1899, 12, 29}, -1},   {{1900, 3, 1}, 61},  // 1900 is no leap year
        {{2024, 2, 29}, 45351}, {{2024, 3, 1}, 45352},
        {{3000, 1, 1}, 401769},  // VALID of the current version of a master row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toIso());
        EXPECT_EQ(c.date.dayNumber(), c.days);
        EXPECT_EQ(Date::fromDayNumber(c.days), c.date);
    }
}

TEST(DateText, IsoText)
{
    // Years print with at least four characters, sign included: -1 gives "-001" and 10000 keeps
    // all five digits.
    const std::pair<Date, const char*> cases[] = {
        {{2024, 3, 5}, "2024-03-05"}, {{1, 1, 1}, "0001-01-01"},      {{9999, 12, 31}, "9999-12-31"},
        {{0, 0, 0}, "0000-00-00"},    {{10000, 1, 1}, "10000-01-01"}, {{-1, 1, 1}, "-001-01-01"},
    };
    for (const auto& [date, text] : cases)
        EXPECT_EQ(date.toIso(), text);
}

TEST(DayNumber, TimeBeforeTheEpochCountsForwardFromMidnight)
{
    // -1.25 is 1899-12-29 06:00, not 18:00.
    const DateTime dt{{1899, 12, 29}, Time::fromHms(6, 0, 0)};
    EXPECT_DOUBLE_EQ(dt.dayNumber(), -1.25);
    EXPECT_EQ(DateTime::fromDayNumber(-1.25), dt);
}

TEST(DayNumber, DateTimeRoundTrip)
{
    // The moments include a hundredth before midnight, one second after the epoch and a date
    // before the epoch.
    const DateTime moments[] = {
        {{2024, 2, 29}, Time::fromHms(23, 59, 59, 990)},
        {{2005, 6, 15}, Time::fromHms(7, 59, 30)},
        {{1899, 12, 30}, Time::fromHms(0, 0, 1)},
        {{1850, 1, 1}, Time::fromHms(12, 30, 0)},
    };
    for (const DateTime& dt : moments) {
        SCOPED_TRACE(dt.toIso());
        EXPECT_EQ(DateTime::fromDayNumber(dt.dayNumber()), dt);
    }
}

TEST(DayNumber, TimeRoundingUpToMidnightMovesOneDayOn)
{
    // A fraction this close to 1 rounds the time up to 00:00 of the next day: 1.9999999999 gives
    // day 2, 1900-01-01.
    EXPECT_EQ(DateTime::fromDayNumber(1.9999999999), (DateTime{Date{1900, 1, 1}, Time{}}));
    // The whole part picks 1899-12-29 and the near-whole fraction counts forward from its
    // midnight, rounding up to 1899-12-30.
    EXPECT_EQ(DateTime::fromDayNumber(-1.9999999999), (DateTime{{1899, 12, 30}, Time{}}));
    EXPECT_EQ(DateTime::fromDayNumber(-0.9999999999), (DateTime{{1899, 12, 31}, Time{}}));
}

}  // namespace
}  // namespace klv
