// The days of the sample installation. Every dated row of the sample (the raw calls, the mobile
// bills, the hotel stay) is written in one month; a set-up moves them by whole months into the
// last whole month before its day, so that the listing period a new installation proposes holds
// them all.
#pragma once

#include "common/datetime.h"

namespace klv {

class SampleCalendar {
public:
    // writtenIn: a day of the month the sample is written in.
    SampleCalendar(const Date& writtenIn, const Date& today);

    // The same day and time so many months later that the written month becomes the month
    // before today's; a day that month lacks becomes its last day.
    Date move(const Date& day) const;
    DateTime move(const DateTime& moment) const;

    int writtenYear() const { return written_.year; }
    // The first and the last day of the month the sample lands in.
    Date firstDay() const { return target_; }
    Date lastDay() const;

private:
    Date written_;  // the first day of the written month
    Date target_;   // the first day of the month before today's
};

}  // namespace klv
