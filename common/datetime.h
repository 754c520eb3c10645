#pragma once
// Calendar values of the tables and the day numbers that files and INI keys store.
// A day number counts whole days from 1899-12-30; its fraction is the time of day.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// After <string>: Qt's moc, which reads this header through the windows' headers, cannot parse
// <compare> as the first standard header.
#include <compare>

namespace klv {

struct Date {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31

    bool isValid() const;
    // "YYYY-MM-DD", the form of DATE columns.
    std::string toIso() const;
    static std::optional<Date> fromIso(std::string_view text);
    // Days since 1899-12-30 (may be negative).
    int64_t dayNumber() const;
    static Date fromDayNumber(int64_t days);
    Date addDays(int64_t days) const { return fromDayNumber(dayNumber() + days); }
    // 1 = Monday .. 7 = Sunday
    int dayOfWeek() const;

    auto operator<=>(const Date&) const = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Time of day in milliseconds after midnight; TIME columns hold "HH:MM:SS".
struct Time {
    int msecs = 0;

    static Time fromHms(int h, int m, int s, int ms = 0) { return Time{((h * 60 + m) * 60 + s) * 1000 + ms}; }
    int hour() const { return msecs / 3600000; }
    int minute() const { return msecs / 60000 % 60; }
    int second() const { return msecs / 1000 % 60; }
    int secondsOfDay() const { return msecs / 1000; }
    std::string toIso() const;  // "HH:MM:SS"
    static std::optional<Time> fromIso(std::string_view text);

    auto operator<=>(const Time&) const = default;
};

struct DateTime {
    Date date;
    Time time;

    bool isValid() const { return date.isValid(); }
    std::string toIso() const;  // "YYYY-MM-DD HH:MM:SS"
    // Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "YYYY-MM-DDTHH:MM:SS".
    static std::optional<DateTime> fromIso(std::string_view text);
    double dayNumber() const;
    // Rounded to the millisecond, so that a value written as a day number reads back the same.
    static DateTime fromDayNumber(double days);
    DateTime addSeconds(int64_t seconds) const;

    auto operator<=>(const DateTime&) const = default;
};

}  // namespace klv
