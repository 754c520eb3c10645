/*
 * Tests the money rounding helpers on ties at the decimal digits, signs, carries and zero, then
 * compares them with Python's decimal module on 3000 generated values and some chosen near-tie
 * ones. The comparison writes the values to a temporary folder, runs a script through popen and
 * reads back one line per value.
 */
#include "common/money.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>

namespace klv {
namespace {

struct RoundCase {
    double value;
    int decimals;
    double halfEven;
    double halfUp;
};

TEST(Rounding, TiesAtTheDecimalNotTheBinaryValue)
{
    // For negatives roundHalfUp goes towards plus infinity: -12.25 gives -12.2, -0.5 gives 0 and
    // -2.5 gives -2.
    const RoundCase cases[] = {
        {12.25, 1, 12.2, 12.3},    {12.75, 1, 12.8, 12.8},    {0.125, 2, 0.12, 0.13},
        {2.675, 2, 2.68, 2.68},  // binary value lies just below the tie
        {1.005, 2, 1.0, 1.01},   // likewise
        {0.5, 0, 0.0, 1.0},        {1.5, 0, 2.0, 2.0},        {2.5, 0, 2.0, 3.0},
        {122.5, 0, 122.0, 123.0},  {-12.25, 1, -12.2, -12.2}, {-12.75, 1, -12.8, -12.7},
        {-12.76, 1, -12.8, -12.8},  // "add 0.5 and cut" toward zero would give -12.7
        {-0.5, 0, 0.0, 0.0},       {-2.5, 0, -2.0, -2.0},     {9.995, 2, 10.0, 10.0},  // carry through every digit
        {0.0049, 2, 0.0, 0.0},     {0.005, 2, 0.0, 0.01},     {12.3456, 3, 12.346, 12.346},
        {1e20, 2, 1e20, 1e20},     {0.0, 2, 0.0, 0.0},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        // EXPECT_EQ compares doubles exactly, so the result must be the very double the literal
        // denotes, such as 2.68.
        EXPECT_EQ(roundHalfEven(c.value, c.decimals), c.halfEven);
        EXPECT_EQ(roundHalfUp(c.value, c.decimals), c.halfUp);
    }
}

TEST(FormatFixed, DigitsAndSigns)
{
    // -0.001 rounds to zero and loses its minus, but -0.005 is a tie that goes away from zero to
    // -0.01; 1e16 prints every digit with no exponent.
    const std::pair<double, std::string> two[] = {
        {1234.5, "1234.50"},     {0.0, "0.00"},
        {-0.001, "0.00"},        {-0.005, "-0.01"},
        {2.675, "2.68"},         {0.125, "0.13"},
        {-1234.565, "-1234.57"}, {99.995, "100.00"},
        {0.07, "0.07"},          {1e16, "10000000000000000.00"},
    };
    for (const auto& [value, text] : two)
        EXPECT_EQ(formatFixed(value, 2), text) << value;
    EXPECT_EQ(formatFixed(2.5, 0), "3");
    EXPECT_EQ(formatFixed(12.5, 4), "12.5000");
}

TEST(PercentOf, WholeCentsTiesToEven)
{
    EXPECT_EQ(PercentOf(25, 100.0), 25.0);
    EXPECT_EQ(PercentOf(27, 1234.56), 333.33);  // 333.3312
    EXPECT_EQ(PercentOf(50, 0.05), 0.02);       // 2.5 cents, to even
    EXPECT_EQ(PercentOf(50, 0.07), 0.04);       // 3.5 cents, to even
    EXPECT_EQ(PercentOf(10, 0.125), 0.01);      // amount first to 0.12
    // The sign is kept: 50 per cent of -5 cents is -2.5 cents, a tie that goes to the even -2
    // cents.
    EXPECT_EQ(PercentOf(50, -0.05), -0.02);
    EXPECT_EQ(PercentOf(0, 99.99), 0.0);
}

// The same operations done by Python's decimal module on the shortest text of each value.
TEST(Rounding, AgreesWithPythonDecimal)
{
    std::vector<std::string> values;
    // A fixed seed makes the same value list on every run; the shift drops the low bits of the
    // step before taking a value below 2000000.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 2000000;
    };
    for (int i = 0; i < 3000; ++i) {
        // Many values on or near a tie: 3 to 5 decimals, some of them ending in 5.
        const int decimals = 3 + i % 3;
        // Division gives values below 2000 with 3 to 5 decimals, many of them ties or near-ties
        // for rounding at 0 to 3 places.
        double v = static_cast<double>(next()) / (decimals == 3 ? 1e3 : decimals == 4 ? 1e4 : 1e5);
        if (i % 2 == 1)
            v = -v;
        char buf[64];
        // to_chars without a format writes the shortest text that reads back as the same double,
        // the digits the rounding works on.
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        values.emplace_back(buf, res.ptr);
    }
    for (const char* extra : {"2.675", "0.125", "12.25", "12.75", "-12.75", "9.995", "1e-07", "123456789.125",
                              // Near a tie without being one, and about the size where scaling stops
                              // being exact enough.
                              "0.15000000000000002", "0.1500001", "0.1499999", "-0.1500011", "2147483.6475",
                              "214748.36475", "214748364.75"})
        values.emplace_back(extra);

    // For each n from 0 to 3 the script prints the half-even value, the half-up value as
    // floor(d·10^n + 0.5)/10^n, and the fixed text with ties away from zero and zero unsigned; a
    // last field is 27 per cent of d rounded to cents.
    const std::string script = R"(
import sys
from decimal import Decimal, ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_FLOOR, getcontext
getcontext().prec = 60
for line in open(sys.argv[1]):
    d = Decimal(line.strip())
    out = []
    for n in (0, 1, 2, 3):
        q = Decimal(1).scaleb(-n)
        even = d.quantize(q, rounding=ROUND_HALF_EVEN)
        up = (d.scaleb(n) + Decimal('0.5')).to_integral_value(rounding=ROUND_FLOOR).scaleb(-n)
        text = d.quantize(q, rounding=ROUND_HALF_UP)
        if text == 0:
            text = abs(text)
        out += [repr(float(even)), repr(float(up)), '{:f}'.format(text)]
    cents = d.quantize(Decimal('0.01'), rounding=ROUND_HALF_EVEN)
    out.append(repr(float((cents * 27 / 100).quantize(Decimal('0.01'), rounding=ROUND_HALF_EVEN))))
    print(' '.join(out))
)";
    // mkdtemp replaces the XXXXXX with a unique name and creates the folder, so separate runs do
    // not share files.
    char dir[] = "/tmp/klv_money_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string inPath = std::string(dir) + "/values.txt";
    const std::string scriptPath = std::string(dir) + "/oracle.py";
    {
        std::ofstream in(inPath);
        for (const std::string& v : values)
            in << v << '\n';
        std::ofstream(scriptPath) << script;
    }
    const std::string command = "/usr/bin/python3 " + scriptPath + " " + inPath;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> chunk;
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), got);
    const int status = pclose(pipe);
    // The folder is removed before the status check because a failing ASSERT_EQ returns from the
    // test at once.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << output;

    std::istringstream lines(output);
    size_t checked = 0;
    for (const std::string& text : values) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << "python stopped before " << text;
        std::istringstream fields(line);
        // Both sides start from the same double: C++ reads the text with strtod as Python reads it
        // with Decimal.
        const double v = std::strtod(text.c_str(), nullptr);
        SCOPED_TRACE(text);
        for (int n = 0; n <= 3; ++n) {
            std::string even, up, fixed;
            // Fields come in the order the script prints them: half-even, half-up and fixed text,
            // once for each n.
            fields >> even >> up >> fixed;
            EXPECT_EQ(roundHalfEven(v, n), std::strtod(even.c_str(), nullptr)) << "half even, " << n;
            EXPECT_EQ(roundHalfUp(v, n), std::strtod(up.c_str(), nullptr)) << "half up, " << n;
            EXPECT_EQ(formatFixed(v, n), fixed) << "text, " << n;
        }
        std::string percent;
        fields >> percent;
        EXPECT_EQ(PercentOf(27, v), std::strtod(percent.c_str(), nullptr)) << "27 per cent";
        ++checked;
    }
    EXPECT_EQ(checked, values.size());
}

}  // namespace
}  // namespace klv
