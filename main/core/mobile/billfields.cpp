#include "main/core/mobile/billfields.h"

#include "common/clock.h"
#include "common/datetime.h"

#include <charconv>
#include <cstdlib>

namespace klv::mobile {

std::string separatedField(std::string_view line, char separator, int n)
{
    for (int i = 0; i < n; ++i) {
        const size_t at = line.find(separator);
        if (at == std::string_view::npos)
            break;
        line.remove_prefix(at + 1);
    }
    return std::string(line.substr(0, line.find(separator)));
}

double billAmount(std::string_view text)
{
    if (text.empty() || text.find(':') != std::string_view::npos)
        return 0;
    std::string s(text);
    for (char& c : s)
        if (c == ',')
            c = '.';
    // A plain decimal number: an optional sign, digits, at most one point.
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return 0;
    }
    if (!digits)
        return 0;
    return std::strtod(s.c_str(), nullptr);
}

namespace {

// Reads an unsigned number of at most maxDigits digits at text[at]; false when none is there.
bool readNumber(std::string_view text, size_t& at, int& value, size_t maxDigits)
{
    const size_t start = at;
    value = 0;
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
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return 0;
    const double days = DateTime{date, Time::fromHms(hour, minute, second)}.dayNumber();
    return days > 0 ? days : 0;
}

}  // namespace

int billYear(std::string_view text)
{
    int year = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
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

double ParsePannonTime(std::string_view text)
{
    if (text.size() != 14)
        return 0;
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
    if (seconds.empty() || ec != std::errc() || end != seconds.data() + seconds.size() || value < 0)
        return std::string(seconds);
    const long long rest = value % 60;
    return std::to_string(value / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace klv::mobile
