#pragma once
// Splitting a call into tariff units and counting, per hour of a workday or a holiday, the
// units that start in it.

#include "calc/holidays.h"
#include "common/datetime.h"

#include <array>
#include <cstdint>
#include <functional>

namespace klv::calc {

// Positions 0..23: units starting in that hour of a workday; 24..47: of a holiday.
using ZoneCounts = std::array<int32_t, 48>;

// Loads the calendar of a year into days; throws when it cannot.
using HolidayLoader = std::function<void(int year, HolidayDays& days)>;

// The split of a call starting startSecs after midnight of date. `year` is the year of `days`
// (0 with an empty calendar when the caller holds none): the calendar of another year is loaded
// through load as the call reaches it; a load error is logged ("(CalcTZons-GetHoliday) Ev: ...")
// and the split goes on with the calendar held. A start beyond the day rolls over whole days, so
// every unit lands in one of the 48 positions.
ZoneCounts CalcTZons(int64_t startSecs, int64_t duration, int64_t unitLen, Date date, int year, const HolidayDays& days,
                     const HolidayLoader& load, const CalcLogWriter& log);

}  // namespace klv::calc
