/*
 * Tests the integer and float text checks, the program-wide decimal separator and its locale
 * default, parsing with a given separator, and four-decimal output.
 */
#include "common/numtext.h"

#include <gtest/gtest.h>

#include <clocale>

namespace klv {
namespace {

TEST(IsIntStr, WholeTextIs32BitInteger)
{
    // A sign, leading blanks and leading zeros are accepted, and both ends of the 32-bit range
    // pass.
    for (const char* yes : {"0", "123", "-123", "+7", "  42", "2147483647", "-2147483648", "007"})
        EXPECT_TRUE(IsIntStr(yes)) << yes;
    // A trailing blank, a value just past either end of the 32-bit range, and hex text are
    // rejected.
    for (const char* no :
         {"", " ", "-", "12a", "1.5", "42 ", "2147483648", "-2147483649", "99999999999999999999", "0x10"})
        EXPECT_FALSE(IsIntStr(no)) << no;
}

// Keeps the process-wide separator as the other tests expect it.
class DecimalSeparatorTest : public testing::Test {
protected:
    // The separator is process-wide state, so each fixture test leaves it at '.' for the tests
    // after it.
    void TearDown() override { setDecimalSeparator('.'); }
};

TEST_F(DecimalSeparatorTest, IsFloatStrFollowsTheProgramSeparator)
{
    setDecimalSeparator(',');
    EXPECT_EQ(decimalSeparator(), ',');
    for (const char* yes : {"12,5", "-12,5", "12,", ",5", " 3 ", "1,5e3", "1E-2", "0"})
        EXPECT_TRUE(IsFloatStr(yes)) << yes;
    // With ',' set, a point is no separator; "inf", "nan" and an exponent past the double range
    // are rejected.
    for (const char* no : {"12.5", "", "-", ",", "1,2,3", "1e", "abc", "1,5x", "inf", "nan", "1e999"})
        EXPECT_FALSE(IsFloatStr(no)) << no;

    setDecimalSeparator('.');
    EXPECT_TRUE(IsFloatStr("12.5"));
    EXPECT_FALSE(IsFloatStr("12,5"));
}

TEST_F(DecimalSeparatorTest, DefaultFollowsTheLocale)
{
    // '\0' clears the program's choice, so decimalSeparator falls back to the LC_NUMERIC locale.
    setDecimalSeparator('\0');  // back to "not set by the program"
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(decimalSeparator(), '.');
    if (std::setlocale(LC_NUMERIC, "hu_HU.UTF-8")) {  // only where that locale is installed
        EXPECT_EQ(decimalSeparator(), ',');
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(ParseFloatStr, ExactValues)
{
    EXPECT_EQ(parseFloatStr("-12,25", ','), -12.25);
    EXPECT_EQ(parseFloatStr("0.1", '.'), 0.1);
    EXPECT_EQ(parseFloatStr("+2.5e2", '.'), 250.0);
    EXPECT_EQ(parseFloatStr("7.", '.'), 7.0);
    // The separator is passed in, so the global setting plays no part, and "7." is rejected when
    // ',' is expected.
    EXPECT_FALSE(parseFloatStr("7.", ',').has_value());
}

TEST(FloatToStr4, FourDecimalsWithAPoint)
{
    // This test is no fixture, so it sets '.' back by hand at its end.
    setDecimalSeparator(',');  // the text always has a point
    EXPECT_EQ(FloatToStr4(12.5), "12.5000");
    // The value is rounded at the fourth decimal.
    EXPECT_EQ(FloatToStr4(0.00005), "0.0001");
    EXPECT_EQ(FloatToStr4(-3.14159), "-3.1416");
    EXPECT_EQ(FloatToStr4(1234567.0), "1234567.0000");
    setDecimalSeparator('.');
}

}  // namespace
}  // namespace klv
