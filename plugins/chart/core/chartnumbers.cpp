/*
 * Formats chart numbers. groupedNumber fixes the decimals through formatFixed, and grouped adds
 * the thousand blanks and the decimal comma. The marks trim trailing zeros from that text,
 * axisLabel picks a form per AxisFormat, and exportNumber gives ungrouped text with the program's
 * decimal separator.
 */
#include "plugins/chart/core/chartnumbers.h"

#include "common/money.h"
#include "common/numtext.h"
#include "common/timetext.h"

#include <cmath>
#include <cstdio>

namespace klv::chart {

namespace {

// "1234567.5" -> "1 234 567,5"
std::string grouped(const std::string& fixed)
{
    // The sign comes off before grouping; otherwise "-123456" would become "- 123 456".
    const bool negative = !fixed.empty() && fixed.front() == '-';
    const std::string body = negative ? fixed.substr(1) : fixed;
    const size_t point = body.find('.');
    const std::string whole = body.substr(0, point);
    std::string out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A blank goes before each digit that has a multiple of three digits after it: "1234567"
        // gives "1 234 567".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += ' ';
        out += whole[i];
    }
    if (point != std::string::npos)
        out += ',' + body.substr(point + 1);
    return negative ? "-" + out : out;
}

std::string trimmedDecimals(std::string text)
{
    // Without a comma there are no decimals, so the zeros of a whole number such as "1 200" must
    // stay.
    if (text.find(',') == std::string::npos)
        return text;
    // "62,500" becomes "62,5" and "1 245,000" becomes "1 245".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == ',')
        text.pop_back();
    return text;
}

}  // namespace

std::string groupedNumber(double value, int decimals) { return grouped(formatFixed(value, decimals)); }

std::string axisLabel(double value, AxisFormat format)
{
    switch (format) {
    case AxisFormat::Integer:
        return groupedNumber(value, 0);
    case AxisFormat::TwoDecimals:
        return groupedNumber(value, 2);
    case AxisFormat::Percent:
        return groupedNumber(value, 0) + " %";
    case AxisFormat::TimeOfDay: {
        const long long seconds = std::llround(value * 86400.0);
        // The double modulo wraps negative values into one day as well: 1.5 days shows 12:00:00
        // and -0.25 shows 18:00:00.
        const long long inDay = ((seconds % 86400) + 86400) % 86400;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", inDay / 3600, inDay / 60 % 60, inDay % 60);
        return buf;
    }
    }
    return {};
}

std::string valueMark(double value) { return trimmedDecimals(groupedNumber(value, 3)); }

std::string percentMark(double part, double whole)
{
    // A zero whole gives 0 % rather than dividing by zero.
    const double percent = whole == 0 ? 0 : part / whole * 100.0;
    return trimmedDecimals(groupedNumber(percent, 2)) + " %";
}

std::string durationMark(double minutes)
{
    const double seconds = roundHalfEven(minutes * 60.0, 0);
    // SecToTimeStr takes an int, so values outside its range, and NaN (the comparison is false for
    // it), fall back to the minutes as a value mark.
    if (!(std::fabs(seconds) < 2147483647.0))
        return valueMark(minutes);
    return SecToTimeStr(static_cast<int>(seconds));
}

std::string exportNumber(double value)
{
    char buf[64];
    // %.15G gives 62.08333333333333 as "62.0833333333333" and very large values in exponent form.
    // The '.' is then replaced.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string text = buf;
    const char separator = decimalSeparator();
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

}  // namespace klv::chart
