#include "common/timetext.h"

#include <gtest/gtest.h>

namespace klv {
namespace {

TEST(SecToTimeStr, HoursUnpaddedMinutesAndSecondsTwoDigits)
{
    const std::pair<int, const char*> cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {3725, "1:02:05"},
        {90000, "25:00:00"},
        {360000, "100:00:00"},
        {-3725, "-1:02:05"},
        {2147483647, "596523:14:07"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecToTimeStr(seconds), text) << seconds;
    EXPECT_EQ(SecToTimeStr(-2147483647 - 1), "-596523:14:08");
}

TEST(TimeStrToSec, ReadFromTheRightInTwoCharacterParts)
{
    const std::pair<const char*, int> cases[] = {
        {"01:02:03", 3723},
        {"05:00", 300},
        {"45", 45},
        {"", 0},
        {"123:04:05", 23 * 3600 + 4 * 60 + 5},  // longer hours lose leading digits
        {"01.02.03", 3723},                     // any separator
        {"01\xC2\xB7"
         "02\xC2\xB7"
         "03",
         3723},  // also one that is two bytes in UTF-8
        {"1:02:03", 3723},
        {"xx:02:03", 123},             // no digits count 0
        {" 1:2x:03", 3600 + 120 + 3},  // blank skipped, digits up to the first other
        {"5", 5},
        {"00:-5", -5},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(TimeStrToSec(text), seconds) << text;
}

TEST(FixedTimeStrToSec, FixedPositions)
{
    EXPECT_EQ(FixedTimeStrToSec("01:02:03"), 3723);
    EXPECT_EQ(FixedTimeStrToSec("23:59:59"), 86399);
    EXPECT_EQ(FixedTimeStrToSec("1:2"), 3600);  // hours "1:", nothing after
    EXPECT_EQ(FixedTimeStrToSec("01:02:3"), 3723);
    EXPECT_EQ(FixedTimeStrToSec(""), 0);
    EXPECT_EQ(FixedTimeStrToSec("10:20:30 extra"), 37230);
}

}  // namespace
}  // namespace klv
