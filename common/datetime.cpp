/*
 * Converts between calendar dates, day numbers from 1899-12-30 and ISO texts. Day numbers go
 * through the two private conversions to and from days since 1970-01-01, shifted by kEpochOffset.
 * Parsers check fixed positions and digits with readInt, then validity.
 */
#include "common/datetime.h"

#include <cmath>
#include <cstdio>

namespace klv {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts years from March, so a leap day falls at the end of the year, and January and
    // February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: the 153/5 step gives month lengths 31, 30, 31, 30, 31 from
    // March on, and 1 March gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-01-01 gives year 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

Date civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months come back from the March count; January and February close that year, so the civil
    // year is one more.
    return Date{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochOffset = -25569;

// Reads exactly len decimal digits. A sign, a blank or a text too short gives false and leaves out
// unchanged.
bool readInt(std::string_view text, size_t pos, size_t len, int& out)
{
    if (pos + len > text.size())
        return false;
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 has 0 days, so Date::isValid fails for any day in it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool Date::isValid() const
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::string Date::toIso() const
{
    // Every filed call passes here: the digits are set by hand in the common case.
    if (year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99) {
        std::string out = "0000-00-00";
        out[0] = static_cast<char>('0' + year / 1000);
        out[1] = static_cast<char>('0' + year / 100 % 10);
        out[2] = static_cast<char>('0' + year / 10 % 10);
        out[3] = static_cast<char>('0' + year % 10);
        out[5] = static_cast<char>('0' + month / 10);
        out[6] = static_cast<char>('0' + month % 10);
        out[8] = static_cast<char>('0' + day / 10);
        out[9] = static_cast<char>('0' + day % 10);
        return out;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<Date> Date::fromIso(std::string_view text)
{
    Date d;
    // Characters after the tenth are ignored, so a full date-time text also yields its date.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !readInt(text, 0, 4, d.year)
        || !readInt(text, 5, 2, d.month) || !readInt(text, 8, 2, d.day) || !d.isValid())
        return std::nullopt;
    return d;
}

int64_t Date::dayNumber() const
{
    // Example: 1900-01-01 is -25567 days from 1970, which gives day number 2.
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
}

Date Date::fromDayNumber(int64_t days) { return civilFromDays(days + kEpochOffset); }

int Date::dayOfWeek() const
{
    // 1970-01-01 was a Thursday (4).
    const int64_t z = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // z % 7 is negative before 1970, and adding 7 brings it back into range; the 3 puts Thursday,
    // z = 0, at index 3.
    const int64_t w = ((z % 7) + 7 + 3) % 7;  // 0 = Monday
    return static_cast<int>(w) + 1;
}

std::string Time::toIso() const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour(), minute(), second());
    return buf;
}

std::optional<Time> Time::fromIso(std::string_view text)
{
    int h = 0, m = 0, s = 0;
    if (text.size() < 8 || text[2] != ':' || text[5] != ':' || !readInt(text, 0, 2, h) || !readInt(text, 3, 2, m)
        || !readInt(text, 6, 2, s) || h > 23 || m > 59 || s > 59)
        return std::nullopt;
    return Time::fromHms(h, m, s);
}

std::string DateTime::toIso() const { return date.toIso() + ' ' + time.toIso(); }

std::optional<DateTime> DateTime::fromIso(std::string_view text)
{
    const auto d = Date::fromIso(text.substr(0, std::min<size_t>(10, text.size())));
    if (!d)
        return std::nullopt;
    if (text.size() == 10)
        return DateTime{*d, Time{}};
    // Text after the nineteenth character, such as fractions of a second, is ignored.
    if (text.size() < 19 || (text[10] != ' ' && text[10] != 'T'))
        return std::nullopt;
    const auto t = Time::fromIso(text.substr(11, 8));
    if (!t)
        return std::nullopt;
    return DateTime{*d, *t};
}

double DateTime::dayNumber() const
{
    const double day = static_cast<double>(date.dayNumber());
    const double frac = time.msecs / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight of the day.
    return day >= 0 ? day + frac : day - frac;
}

DateTime DateTime::fromDayNumber(double days)
{
    // trunc keeps the whole day for negative numbers, and the magnitude of the fraction is the
    // time: -1.25 gives day -1 at 06:00, as dayNumber writes it.
    int64_t whole = static_cast<int64_t>(std::trunc(days));
    int64_t ms = std::llround(std::fabs(days - static_cast<double>(whole)) * 86400000.0);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++whole;  // the time rounded up to the next midnight: one calendar day on
    }
    return DateTime{Date::fromDayNumber(whole), Time{static_cast<int>(ms)}};
}

DateTime DateTime::addSeconds(int64_t seconds) const
{
    int64_t total = date.dayNumber() * 86400000LL + time.msecs + seconds * 1000;
    int64_t day = total / 86400000LL;
    int64_t ms = total % 86400000LL;
    // Division truncates toward zero, so a negative remainder borrows one day: -1000 ms from day 0
    // gives day -1 at 23:59:59.
    if (ms < 0) {
        ms += 86400000LL;
        --day;
    }
    return DateTime{Date::fromDayNumber(day), Time{static_cast<int>(ms)}};
}

}  // namespace klv
