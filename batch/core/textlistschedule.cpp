/*
 * Counts months as year * 12 + month so that whole months can be stepped through. Each cycle is
 * planned from that count: first the past months never dealt with, then this month's list day
 * compared with today.
 */
#include "batch/core/textlistschedule.h"

#include <algorithm>

namespace klv::batch {

namespace {
int monthNumber(const Date& d) { return d.year * 12 + d.month; }
// Inverse of monthNumber: 2024 * 12 + 3 gives (24290 / 12, 24290 % 12 + 1), which is 2024-03-01.
Date firstOf(int number) { return Date{(number - 1) / 12, (number - 1) % 12 + 1, 1}; }
}  // namespace

Date textListDayOf(const Date& month, int daySet)
{
    return Date{month.year, month.month, std::clamp(daySet, 1, daysInMonth(month.year, month.month))};
}

Date listedMonthOf(const Date& listDay) { return firstOf(monthNumber(listDay) - 1); }

TextListPlan planTextLists(const Date& today, int daySet, std::optional<int> dealtWith,
                           const std::function<bool(const Date& listDay)>& written)
{
    TextListPlan plan;
    const int current = monthNumber(today);
    if (dealtWith && *dealtWith >= current)
        return plan;
    // Months before this one whose lists were never dealt with: their days have passed.
    const int from = dealtWith ? std::max(*dealtWith + 1, current - 12) : current;
    for (int n = from; n < current; ++n) {
        const Date day = textListDayOf(firstOf(n), daySet);
        if (!written || !written(day))
            plan.missed.push_back(day);
        plan.dealtWith = n;
    }
    const Date day = textListDayOf(today, daySet);
    // Before the list day nothing changes, so dealtWith stays unset.
    if (today == day) {
        plan.write = day;
        plan.dealtWith = current;
    } else if (today > day) {
        if (!written || !written(day))
            plan.missed.push_back(day);
        plan.dealtWith = current;
    }
    return plan;
}

}  // namespace klv::batch
