/*
 * Shifts dates by whole months through month indexes (year times 12 plus the month counted from
 * 0), from the written month to the month before today.
 */
#include "main/core/sample/samplecalendar.h"

#include <algorithm>

namespace klv {

namespace {

// Year 2000 month 3 gives index 24002; firstOfMonth reverses it.
int monthIndex(const Date& d) { return d.year * 12 + (d.month - 1); }

Date firstOfMonth(int index) { return Date{index / 12, index % 12 + 1, 1}; }

}  // namespace

SampleCalendar::SampleCalendar(const Date& writtenIn, const Date& today)
    : written_(firstOfMonth(monthIndex(writtenIn))), target_(firstOfMonth(monthIndex(today) - 1))
{
}

Date SampleCalendar::move(const Date& day) const
{
    const Date first = firstOfMonth(monthIndex(day) + monthIndex(target_) - monthIndex(written_));
    // The day is clamped to the target month, so the 31st moved into a 30-day month becomes the
    // 30th.
    return Date{first.year, first.month, std::min(day.day, daysInMonth(first.year, first.month))};
}

DateTime SampleCalendar::move(const DateTime& moment) const { return DateTime{move(moment.date), moment.time}; }

Date SampleCalendar::lastDay() const
{
    return Date{target_.year, target_.month, daysInMonth(target_.year, target_.month)};
}

}  // namespace klv
