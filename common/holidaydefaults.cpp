/*
 * Builds a year's default holidays in two passes: the weekend days in date order, then the fixed
 * holidays that fall on a workday.
 */
#include "common/holidaydefaults.h"

namespace klv {

std::vector<Date> defaultHolidays(int year)
{
    std::vector<Date> dates;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= daysInMonth(year, m); ++d) {
            const Date date{year, m, d};
            if (date.dayOfWeek() >= 6)
                dates.push_back(date);
        }
    const Date fixed[] = {{year, 1, 1},   {year, 3, 15},  {year, 5, 1},  {year, 8, 20},
                          {year, 10, 23}, {year, 12, 25}, {year, 12, 26}};
    // Fixed holidays on a weekend are skipped because the first loop already added them, so each
    // date appears once.
    for (const Date& f : fixed)
        if (f.dayOfWeek() < 6)
            dates.push_back(f);
    return dates;
}

}  // namespace klv
