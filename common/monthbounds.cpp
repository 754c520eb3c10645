#include "common/monthbounds.h"

namespace klv {

DateTime MonthFirstDay(const Date& date) { return DateTime{Date{date.year, date.month, 1}, Time{}}; }

DateTime MonthLastMoment(const Date& date)
{
    // A hundredth before midnight: the end of a month period in date-time conditions.
    return DateTime{Date{date.year, date.month, daysInMonth(date.year, date.month)}, Time::fromHms(23, 59, 59, 990)};
}

double MonthFirstDay(double dayNumber) { return MonthFirstDay(DateTime::fromDayNumber(dayNumber).date).dayNumber(); }

double MonthLastMoment(double dayNumber)
{
    return MonthLastMoment(DateTime::fromDayNumber(dayNumber).date).dayNumber();
}

}  // namespace klv
