#include "calc/zonesplit.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string>

namespace klv::calc {

namespace {

void loadYear(int year, HolidayDays& days, const HolidayLoader& load, const CalcLogWriter& log)
{
    if (!load)
        return;
    try {
        load(year, days);
    } catch (const std::exception& e) {
        if (log)
            log("(CalcTZons-GetHoliday) Ev: " + std::to_string(year) + " msg:" + e.what());
    }
}

}  // namespace

ZoneCounts CalcTZons(int64_t startSecs, int64_t duration, int64_t unitLen, Date date, int year,
                     const HolidayDays& heldDays, const HolidayLoader& load, const CalcLogWriter& log)
{
    // The calendar held, or a copy that another year's calendar is loaded into.
    const HolidayDays* days = &heldDays;
    std::optional<HolidayDays> otherYear;
    auto changeYear = [&](int to) {
        otherYear = *days;
        loadYear(to, *otherYear, load, log);
        days = &*otherYear;
    };
    ZoneCounts result{};
    if (unitLen < 1)
        return result;
    int currentYear = year;
    if (currentYear != date.year) {
        changeYear(date.year);
        currentYear = date.year;
    }

    int64_t t = startSecs;
    int64_t end = startSecs + std::max<int64_t>(duration, 0);
    while (t < end) {
        if (t >= 86400) {
            // Units that start on a later day count on that day.
            const int64_t daysOn = t / 86400;
            t -= daysOn * 86400;
            end -= daysOn * 86400;
            date = date.addDays(daysOn);
            if (date.year != currentYear) {
                changeYear(date.year);
                currentYear = date.year;
            }
        }
        // A negative start (damaged data) counts in hour 0 rather than before the array.
        const int64_t hour = t > 0 ? t / 3600 : 0;
        const int64_t hourEnd = (hour + 1) * 3600;
        const int64_t segmentEnd = std::min(end, hourEnd);
        const int64_t units = (segmentEnd - t + unitLen - 1) / unitLen;
        // A count that would pass the largest whole number of its type stays there.
        int32_t& count = result[static_cast<size_t>(isHoliday(*days, date) ? 24 + hour : hour)];
        count = static_cast<int32_t>(std::min<int64_t>(int64_t{count} + units, std::numeric_limits<int32_t>::max()));
        t += units * unitLen;
    }
    return result;
}

}  // namespace klv::calc
