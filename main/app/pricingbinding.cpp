/*
 * Binds the pricing interface and the split of a call to the pricing library's C functions.
 * CalcPricing forwards the pricing run unchanged. zoneSplit returns a function that calls
 * CalcTZons for one call at a time, and the library fills in the counts. The function keeps the
 * holiday calendar of the last year it read between calls.
 */
#include "main/app/pricingbinding.h"

#include "calc/klvcalc.h"

#include <memory>

namespace klv {

bool CalcPricing::Calcit(bool showForm, bool showCancel, bool newData, MonitorLineProc callback, int32_t sysId,
                         const char* workTable)
{
    // All arguments go to the global Calcit as they are, and its result comes back unchanged.
    return ::Calcit(showForm, showCancel, newData, callback, sysId, workTable);
}

lists::ZoneSplit zoneSplit(const std::string& sharedFolder)
{
    struct Calendar {
        uint16_t year = 0;
        THolidayDays days{};
    };
    // The calendar is held through a shared_ptr, so every copy of the returned function shares one
    // cache. A year of 0 means nothing has been read yet.
    auto calendar = std::make_shared<Calendar>();
    return [sharedFolder, calendar](int64_t start, int64_t duration, int64_t unitLength, const Date& date) {
        const auto year = static_cast<uint16_t>(date.year);
        // Holidays are read again only when the call's year differs from the cached one. For calls
        // of 2026, 2026, then 2027, the function reads once for 2026 and once for 2027.
        if (calendar->year != year) {
            ::GetHoliday(sharedFolder.c_str(), year, &calendar->days);
            calendar->year = year;
        }
        TZoneCounts counts{};
        ::CalcTZons(static_cast<int32_t>(start), static_cast<int32_t>(duration), static_cast<int32_t>(unitLength),
                    static_cast<double>(date.dayNumber()), sharedFolder.c_str(), calendar->year, calendar->days,
                    &counts);
        // The 48 counts from the library are copied into the array that is returned.
        std::array<int32_t, 48> out{};
        for (size_t h = 0; h < 48; ++h)
            out[h] = counts.Counts[h];
        return out;
    };
}

}  // namespace klv
