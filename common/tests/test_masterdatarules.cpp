#include "common/banddiscount.h"
#include "common/holidaydefaults.h"
#include "common/textlines.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace klv {
namespace {

TEST(BandDiscount, StepsAboveTheStartAndNeverANegativePrice)
{
    struct Case {
        BandDiscountRule rule;
        double turnover;
        double discount;
        double factor;
    };
    const Case cases[] = {
        {{1000, 100, 0, 50}, 1000, 0, 1},                        // equal to the start: no discount
        {{1000, 100, 0, 50}, 5000, 100, 0.98},                   // no step amount: the start deduction only
        {{1000, 100, 500, 50}, 2600, 250, 0.90384615384615385},  // three whole steps
        {{1000, 100, 500, 50}, 1499, 100, 1399.0 / 1499},
        {{10, 500, 0, 0}, 200, 500, 0},  // more than the turnover: free, not negative
        {{-5, 10, 0, 0}, 0, 10, 1},      // nothing to share out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turnover);
        EXPECT_DOUBLE_EQ(bandDiscount(c.rule, c.turnover), c.discount);
        EXPECT_DOUBLE_EQ(bandDiscountFactor(c.rule, c.turnover), c.factor);
    }
}

TEST(DefaultHolidays, WeekendsThenTheFixedWorkdayHolidaysOnce)
{
    // 2022: 105 weekend days; of the fixed holidays only 15 March and 26 December are workdays.
    const std::vector<Date> days = defaultHolidays(2022);
    EXPECT_EQ(days.size(), 105u + 2u);
    EXPECT_TRUE(std::is_sorted(days.begin(), days.begin() + 105));
    EXPECT_EQ(days[105], (Date{2022, 3, 15}));
    EXPECT_EQ(days.back(), (Date{2022, 12, 26}));
    std::vector<Date> sorted = days;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each date once";
    EXPECT_EQ(defaultHolidays(2024).size(), 104u + 7u);
}

TEST(TextLines, EveryLineEndAndNoExtraLastLine)
{
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitTextLines(""), Lines{});
    EXPECT_EQ(splitTextLines("a\r\n\r\nc\r\n"), (Lines{"a", "", "c"}));
    EXPECT_EQ(splitTextLines("a\nb\rc"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(splitTextLines("\r\n"), Lines{""});
    EXPECT_EQ(joinTextLines({"a", "", "c"}), "a\r\n\r\nc\r\n");
    EXPECT_EQ(splitTextLines(joinTextLines({"", "x", ""})), (Lines{"", "x", ""}));
}

}  // namespace
}  // namespace klv
