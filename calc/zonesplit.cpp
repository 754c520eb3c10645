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
    std::array<int64_t, 48> counts{};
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
        counts[static_cast<size_t>(isHoliday(*days, date) ? 24 + hour : hour)] += units;
        t += units * unitLen;
    }
    for (size_t i = 0; i < counts.size(); ++i)
        result[i] = static_cast<int32_t>(std::min<int64_t>(counts[i], std::numeric_limits<int32_t>::max()));
    return result;
}

}  // namespace klv::calc
