// The library helpers and the monitor line.

#include "calc/calchelpers.h"
#include "calc/monitorline.h"
#include "platform/text/codepage.h"

#include <gtest/gtest.h>

using namespace klv::calc;
using klv::Date;

TEST(CalcHelpers, TextHelpers)
{
    // Each result here is 12 characters: the first part, zeros, then the second part; for example
    // "01"+"0000000"+"123". A second part that is too long keeps its last 12 characters, and a
    // first part that is too long is cut so that the second still fits.
    EXPECT_EQ(MakeTrunkPort("01", "123"), "010000000123");
    EXPECT_EQ(MakeTrunkPort("01", "1234567890123"), "234567890123");
    EXPECT_EQ(MakeTrunkPort("0123456789ABCDEF", "7"), "0123456789A7");
    EXPECT_EQ(MakeTrunkPort("ő1", "ű2"), "ő100000000ű2") << "characters, not bytes";
    EXPECT_EQ(PadTwoDigits("7"), "07");
    EXPECT_EQ(PadTwoDigits(" 7"), "07");
    EXPECT_EQ(PadTwoDigits(""), "00");
    EXPECT_EQ(PadTwoDigits("12"), "12");
    EXPECT_EQ(DigitsOnly(" 06 1/234--56 "), "06123456");
    // 3725 s is 1 h 2 min 5 s. The hours take at least three characters, so a short hour gets a
    // leading blank and 100 hours fills all three.
    EXPECT_EQ(SecondsToText(3725), " 01:02:05");
    EXPECT_EQ(SecondsToText(100 * 3600), "100:00:00");
}

TEST(CalcHelpers, DatesAndDurations)
{
    Date d;
    EXPECT_TRUE(SafeEncodeDate("2024", "2", "29", d));
    EXPECT_EQ(d, (Date{2024, 2, 29}));
    // Each invalid date (29 February of a non-leap year, month 13, a year that is not a number)
    // returns false and leaves d at 1990-01-01.
    for (auto [y, m, dd] : {std::tuple{"2023", "2", "29"}, {"2024", "13", "1"}, {"x", "1", "1"}}) {
        EXPECT_FALSE(SafeEncodeDate(y, m, dd, d));
        EXPECT_EQ(d, (Date{1990, 1, 1}));
    }

    Date date{2024, 1, 1};
    int64_t secs = 30;
    // 30 s minus 90 s is -60 s, so the date goes back one day and the seconds become 86400-60 =
    // 86340.
    SubtractSeconds(date, secs, 90);  // back over midnight and the year
    EXPECT_EQ(date, (Date{2023, 12, 31}));
    EXPECT_EQ(secs, 86400 - 60);
    SubtractSeconds(date, secs, 2 * 86400);
    EXPECT_EQ(date, (Date{2023, 12, 29}));
    EXPECT_EQ(secs, 86340);

    EXPECT_EQ(HmsToSeconds("1", "02", "03"), 3723);
    // Raw record texts: digits up to the first other character count; none give 0.
    EXPECT_EQ(HmsToSeconds("1", "x", "3"), 3603);
    // The leading blank is skipped and " 1:" reads as 1, "2a" as 2 and "" as 0, giving 3600+120 =
    // 3720.
    EXPECT_EQ(HmsToSeconds(" 1:", "2a", ""), 3720);
    // An overlong run of digits is capped at fifteen nines.
    for (auto [text, value] : {std::pair<const char*, int64_t>{"  42abc", 42},
                               {"-7", -7},
                               {"-7 ", 7},
                               {"-7x", 7},
                               {"", 0},
                               {"x1", 0},
                               {" - 3", 0},
                               {"99999999999999999999999", 999999999999999}})
        EXPECT_EQ(ReadWholeNumber(text), value) << text;
    // With '1' the result is the three texts joined into one number, 012345. With '2' the start,
    // 35000 s here, is subtracted from 10:00:30 = 36030 s. With '0' it is plain minutes and
    // seconds: 60+25 = 85.
    EXPECT_EQ(DecodeDuration("01", "23", "45", '1', 0), 12345);
    EXPECT_EQ(DecodeDuration("10", "00", "30", '2', 35000), 36030 - 35000);
    EXPECT_EQ(DecodeDuration("0", "1", "25", '3', 0), 60 + 12);
    EXPECT_EQ(DecodeDuration("0", "1", "25", '0', 0), 85);
}

TEST(CalcHelpers, MonitorLine)
{
    // A price of 10 with 27 is shown as 12.70, that is 27 percent added.
    MonitorCall out{"12", Date{2024, 3, 5}, 3725, 65, "06301234567", "Mobil", false, 10};
    const std::string line = buildMonitorLine(out, 27, " Ft");
    EXPECT_EQ(line,
              std::string("12     ") + "2024.03.05" + " 01:02:05" + " " + " 00:01:05" + " " + "06301234567      "
                  + "Mobil            " + " " + "    12.70  Ft");
    // The price part is 13 characters: more than its 12, so nothing is padded in front.
    EXPECT_EQ(line.substr(line.size() - 13), "    12.70  Ft");

    // An incoming call shows blanks instead of a number, an area and a price, and ends with "
    // <--".
    MonitorCall in{"1234567890", Date{2024, 3, 5}, 0, 5, "", "", true, 0};
    EXPECT_EQ(buildMonitorLine(in, 27, " Ft"),
              std::string("1234567890") + "2024.03.05 00:00:00  00:00:05 " + std::string(34, ' ') + " <--");

    // Characters, not bytes, are padded; the line is cut at 255 bytes on a character boundary.
    MonitorCall wide{"1", Date{2024, 3, 5}, 0, 0, std::string(201, '1'), "", true, 0};
    // A 201-digit number and 40 two-byte characters push the line past 255 bytes, so the cut must
    // fall between characters and leaves 254 or 255 bytes.
    for (int i = 0; i < 40; ++i)
        wide.area += "ő";
    const std::string cut = buildMonitorLine(wide, 0, " Ft");
    EXPECT_LE(cut.size(), 255u);
    EXPECT_GE(cut.size(), 254u);
    EXPECT_TRUE(klv::isValidUtf8(cut)) << "a character was cut in two";
    // PadRight counts characters, so one two-byte character plus two blanks fills a width of 3.
    EXPECT_EQ(PadRight("ő", 3), "ő  ");
}
