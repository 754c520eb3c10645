#pragma once
// The first and the last moment of a date's month, for period conditions over a month.

#include "common/datetime.h"

namespace klv {

// 00:00 of the first day of the month.
DateTime MonthFirstDay(const Date& date);
// 23:59:59.99 of the last day of the month.
DateTime MonthLastMoment(const Date& date);

// The same on day numbers (days since 1899-12-30, the fraction the time of day).
double MonthFirstDay(double dayNumber);
double MonthLastMoment(double dayNumber);

}  // namespace klv
