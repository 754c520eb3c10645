/*
 * Checks the display texts of dates, times and money, and the monthly table file name, against
 * fixed expected strings.
 */
#include "common/displaytext.h"
#include "common/monthtablename.h"

#include <gtest/gtest.h>

namespace {

using klv::Date;

TEST(DisplayText, DatesAndTimesInTheProgramFormats)
{
    EXPECT_EQ(klv::DateToStr(Date{2005, 6, 7}), "2005.06.07");
    EXPECT_EQ(klv::DateToStr(Date{1899, 12, 30}), "1899.12.30");
    // The milliseconds are dropped, not rounded: 09.999 seconds shows as "09".
    EXPECT_EQ(klv::TimeToStr(klv::Time::fromHms(7, 5, 9, 999)), "07:05:09");
    EXPECT_EQ(klv::DateTimeToStr({Date{2024, 2, 29}, klv::Time::fromHms(23, 59, 59)}), "2024.02.29 23:59:59");
}

TEST(DisplayText, MoneyCarriesTheRunTimeCurrencyString)
{
    EXPECT_EQ(klv::CurrToStr(12.5), "12.50 Ft");
    // The currency string is a process-wide setting, so each test that changes it restores it for
    // the tests after it.
    klv::setCurrencyString(" EUR");
    // -0.004 rounds to zero and is shown without a minus sign.
    EXPECT_EQ(klv::CurrToStr(-0.004), "0.00 EUR");
    klv::setCurrencyString(" Ft");
}

TEST(DisplayText, MoneyTextGroupsThousandsWithADecimalComma)
{
    const std::pair<double, const char*> cases[] = {
        {1169.5, "1 169,50 Ft"},  {0, "0,00 Ft"},
        {999.999, "1 000,00 Ft"}, {-1234567.125, "-1 234 567,13 Ft"},
        {-0.004, "0,00 Ft"},      {123456, "123 456,00 Ft"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(klv::moneyText(value), text) << value;
    klv::setCurrencyString("");
    EXPECT_EQ(klv::moneyText(12.5), "12,50");
    klv::setCurrencyString(" Ft");
}

TEST(MonthTableName, TwoDigitYearAndMonth)
{
    EXPECT_EQ(klv::MonthTableName(Date{2005, 6, 15}), "050600.dbf");
    EXPECT_EQ(klv::MonthTableName(Date{2010, 12, 31}), "101200.dbf");
    EXPECT_EQ(klv::MonthTableName(Date{1999, 1, 1}), "990100.dbf");
    EXPECT_EQ(klv::MonthTableName(Date{2000, 10, 1}), "001000.dbf");
}

}  // namespace
