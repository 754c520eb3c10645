/*
 * Checks the month bounds on calendar dates and on day numbers. The first day starts at midnight,
 * and the last moment is 23:59:59.990 of the month's last day, leap Februaries included.
 */
#include "common/monthbounds.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(MonthBounds, FirstDayAndLastMoment)
{
    const DateTime lastMoment = {{2024, 2, 29}, Time::fromHms(23, 59, 59, 990)};
    EXPECT_EQ(MonthLastMoment(Date{2024, 2, 10}), lastMoment);  // leap year
    EXPECT_EQ(MonthLastMoment(Date{2023, 2, 28}), (DateTime{{2023, 2, 28}, lastMoment.time}));
    // 1900 is divisible by 100 but not by 400, so its February has 28 days.
    EXPECT_EQ(MonthLastMoment(Date{1900, 2, 1}).date, (Date{1900, 2, 28}));
    EXPECT_EQ(MonthLastMoment(Date{2024, 12, 31}).date, (Date{2024, 12, 31}));
    EXPECT_EQ(MonthFirstDay(Date{2024, 12, 31}), (DateTime{{2024, 12, 1}, Time{}}));
}

TEST(MonthBounds, OnDayNumbers)
{
    // 2024-02-10 14:30 as a day number.
    const double day = DateTime{{2024, 2, 10}, Time::fromHms(14, 30, 0)}.dayNumber();
    EXPECT_EQ(MonthFirstDay(day), 45323.0);  // 2024-02-01
    const double last = MonthLastMoment(day);
    // 23:59:59.990 is 86399.99 seconds into the day. That is the fraction added to the day number
    // of February 29.
    EXPECT_NEAR(last, 45351.0 + 86399.99 / 86400.0, 1e-9);
    EXPECT_EQ(DateTime::fromDayNumber(last), (DateTime{{2024, 2, 29}, Time::fromHms(23, 59, 59, 990)}));
    // The last moment stays below the next month's first day number, so it never falls into the
    // next month.
    EXPECT_LT(last, 45352.0);
}

}  // namespace
}  // namespace klv
