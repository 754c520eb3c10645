/*
 * Reads the fields of mobile bill lines. Splitting helpers cut a line into columns, and
 * carriesCharge builds on them together with billAmount to tell item lines from totals. Small
 * private readers (a number, spaces, an expected character) parse the first operator's timestamp,
 * and dayNumberOf turns any year, month, day and time into a day number. That function returns 0
 * for an invalid moment, which every date reader passes on as its "does not read" value.
 */
#include "main/core/mobile/billfields.h"

#include "common/clock.h"
#include "common/datetime.h"
#include "common/numtext.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace klv::mobile {

std::string separatedField(std::string_view line, char separator, int n)
{
    // Each pass drops one field, so for "a\tb\tc" and n = 5 the loop stops after two separators
    // and "c" is returned.
    for (int i = 0; i < n; ++i) {
        const size_t at = line.find(separator);
        if (at == std::string_view::npos)
            break;
        line.remove_prefix(at + 1);
    }
    return std::string(line.substr(0, line.find(separator)));
}

int fieldCount(std::string_view line, char separator)
{
    // An empty line still counts as one field.
    return 1 + static_cast<int>(std::count(line.begin(), line.end(), separator));
}

int filledFieldCount(std::string_view line, char separator)
{
    // count is the number, from 1, of the field being scanned. filled takes that number at the
    // first non-blank character of each field, so "a,, ," yields 1 and an all-blank line yields 0.
    int count = 1;
    int filled = 0;
    bool blank = true;
    for (char c : line) {
        if (c == separator) {
            ++count;
            blank = true;
        } else if (c != ' ' && blank) {
            blank = false;
            filled = count;
        }
    }
    return filled;
}

bool carriesCharge(std::string_view line, char separator, int netField)
{
    if (!billAmount(separatedField(line, separator, netField)))
        return false;
    // A line cut short has its charge in its last field, as separatedField returns it: with 3
    // fields and netField 7 the charge field is 2, and that field is not what makes a charge.
    const int chargeField = std::min(fieldCount(line, separator) - 1, netField);
    int field = 0;
    // Using <= visits the empty field after a trailing separator too. Field 0 (the label) and the
    // charge field are passed over, so any other non-blank field marks an item.
    for (size_t from = 0; from <= line.size(); ++field) {
        const size_t end = std::min(line.find(separator, from), line.size());
        if (field != 0 && field != chargeField
            && line.substr(from, end - from).find_first_not_of(' ') != std::string_view::npos)
            return true;
        from = end + 1;
    }
    return false;
}

namespace {

// The length of a thousands blank at text[at]: a blank, a no-break blank or a narrow no-break
// blank in UTF-8; 0 for anything else.
size_t thousandsBlankAt(std::string_view text, size_t at)
{
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(' '))
        return 1;
    if (rest.starts_with("\xC2\xA0"))
        return 2;
    if (rest.starts_with("\xE2\x80\xAF"))
        return 3;
    return 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsAt(std::string_view text, size_t at)
{
    size_t n = 0;
    while (at + n < text.size() && isDigit(text[at + n]))
        ++n;
    return n;
}

}  // namespace

std::optional<double> billAmount(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string number;
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        number += text[at++];
    const size_t lead = digitsAt(text, at);
    if (lead == 0)
        return std::nullopt;
    number.append(text.substr(at, lead));
    at += lead;
    // Thousands groups: three digits after each blank, the first group no longer than three.
    bool grouped = false;
    while (const size_t blank = thousandsBlankAt(text, at)) {
        // "1 234,50" reads 1, then the group 234, then the decimals, giving "1234.50". "1234 567"
        // fails because its first group is longer than three digits, and "1 23" or "1 2345" fail
        // because a group has other than three digits.
        if ((!grouped && lead > 3) || digitsAt(text, at + blank) != 3)
            return std::nullopt;
        grouped = true;
        number.append(text.substr(at + blank, 3));
        at += blank + 3;
    }
    // A mark needs digits after it, so "12," fails. A second mark is left unread and fails the end
    // check below.
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        const size_t decimals = digitsAt(text, at + 1);
        if (decimals == 0)
            return std::nullopt;
        number += '.';
        number.append(text.substr(at + 1, decimals));
        at += 1 + decimals;
    }
    if (at != text.size())
        return std::nullopt;
    // The number was rebuilt with '.' as its decimal mark and without blanks, so one parse fits
    // every written form.
    return parseFloatStr(number, '.');
}

namespace {

// Reads an unsigned number of at most maxDigits digits at text[at]; false when none is there.
bool readNumber(std::string_view text, size_t& at, int& value, size_t maxDigits)
{
    const size_t start = at;
    value = 0;
    // The digit cap stops at two, so "123." reads 12 and then fails where a point is expected.
    while (at < text.size() && at - start < maxDigits && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

void skipSpaces(std::string_view text, size_t& at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
}

bool expect(std::string_view text, size_t& at, char c)
{
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

struct TMobilStamp {
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "03. 15. 14:05" reads as month 3, day 15, 14:05:00. The point after the month is required; the
// point after the day and the seconds are optional. Only blanks may follow.
bool readTMobil(std::string_view text, TMobilStamp& t)
{
    size_t at = 0;
    skipSpaces(text, at);
    if (!readNumber(text, at, t.month, 2) || !expect(text, at, '.'))
        return false;
    skipSpaces(text, at);
    if (!readNumber(text, at, t.day, 2))
        return false;
    expect(text, at, '.');
    skipSpaces(text, at);
    if (!readNumber(text, at, t.hour, 2) || !expect(text, at, ':') || !readNumber(text, at, t.minute, 2))
        return false;
    if (expect(text, at, ':') && !readNumber(text, at, t.second, 2))
        return false;
    skipSpaces(text, at);
    return at == text.size();
}

double dayNumberOf(int year, int month, int day, int hour, int minute, int second)
{
    const Date date{year, month, day};
    // Hour, minute and second come from unsigned digit runs, so only the upper limits need
    // checking here.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return 0;
    const double days = DateTime{date, Time::fromHms(hour, minute, second)}.dayNumber();
    // Any day number that is not positive comes back as 0, so callers need to test only for 0.
    return days > 0 ? days : 0;
}

}  // namespace

int billYear(std::string_view text)
{
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    // "-5", "12a", a value above 9999 or an empty text all give 0.
    if (ec != std::errc() || end != text.data() + text.size() || year < 0 || year > 9999 || text.empty())
        return 0;
    if (text.size() <= 2)
        year += Clock::today().year / 100 * 100;
    return year;
}

double ParseTMobilTime(int year, std::string_view text)
{
    TMobilStamp t;
    if (year <= 0 || !readTMobil(text, t))
        return 0;
    return dayNumberOf(year, t.month, t.day, t.hour, t.minute, t.second);
}

int tmobilMonth(std::string_view text)
{
    TMobilStamp t;
    // A leap year, so that 29 February counts as a date here.
    if (!readTMobil(text, t) || dayNumberOf(2000, t.month, t.day, t.hour, t.minute, t.second) <= 0)
        return 0;
    return t.month;
}

bool tmobilTimeForm(std::string_view text)
{
    TMobilStamp t;
    // Only the written form is checked; the numbers need not make a valid date.
    return readTMobil(text, t);
}

double ParsePannonTime(std::string_view text)
{
    if (text.size() != 14)
        return 0;
    // The all-digit check lets part add up digits without testing each one again.
    for (char c : text)
        if (c < '0' || c > '9')
            return 0;
    auto part = [&](size_t from, size_t length) {
        int v = 0;
        for (size_t i = from; i < from + length; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    return dayNumberOf(part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2));
}

std::string SecondsToMinSec(std::string_view seconds)
{
    long long value = 0;
    const auto [end, ec] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    // A negative value or any non-digit returns the text unchanged. Otherwise 59 gives "0:59" and
    // 3600 gives "60:00".
    if (seconds.empty() || ec != std::errc() || end != seconds.data() + seconds.size() || value < 0)
        return std::string(seconds);
    const long long rest = value % 60;
    return std::to_string(value / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace klv::mobile
