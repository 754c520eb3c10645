#pragma once
// The holiday calendar of tblHld.db (shared data folder): one row per holiday date.

#include "common/datetime.h"

#include <array>
#include <functional>
#include <string>

namespace klv {
class Database;
}

namespace klv::calc {

// 12 x 31 days, month-major: position (month - 1) * 31 + day - 1; true = holiday.
using HolidayDays = std::array<bool, 12 * 31>;

inline bool isHoliday(const HolidayDays& days, const Date& date)
{
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return false;
    return days[static_cast<size_t>((date.month - 1) * 31 + date.day - 1)];
}

// Where the calendar writes its complaints (klvcalc.log).
using CalcLogWriter = std::function<void(const std::string&)>;

// The holidays of `year` into days. A year without rows first gets its default calendar
// (weekends and the fixed holidays), written in one transaction. A failed read is logged as
// "(GetHoliday) Params: Ev: <year>" and leaves what was read; a failed write of the default
// calendar throws (the caller logs it) and leaves days untouched.
void GetHoliday(Database& db, int year, HolidayDays& days, const CalcLogWriter& log);

}  // namespace klv::calc
