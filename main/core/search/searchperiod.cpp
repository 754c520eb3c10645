/*
 * Reads and writes the last search period as four integer keys of [GLOBSRCH]: each end is a day
 * number plus minutes since midnight. A missing day key gives today, and minutes that are missing
 * or outside 0..1439 fall back to the end's default (0 for the start, 1439 for the end).
 */
#include "main/core/search/searchperiod.h"

#include "platform/ini/inifile.h"

#include <cmath>

namespace klv::search {

namespace {

DateTime fromKeys(const IniFile& ini, const char* dayKey, const char* minuteKey, const Date& today, int defMinutes)
{
    const int day = ini.readInteger(kSearchPeriodSection, dayKey, static_cast<int>(today.dayNumber()));
    int minutes = ini.readInteger(kSearchPeriodSection, minuteKey, defMinutes);
    if (minutes < 0 || minutes >= 1440)
        minutes = defMinutes;
    // Minutes are split into hours and minutes: 615 gives 10:15:00.
    return DateTime{Date::fromDayNumber(day), Time::fromHms(minutes / 60, minutes % 60, 0)};
}

// The time of day in whole minutes, rounded to the nearest.
int minutesOfDay(const Time& t) { return static_cast<int>(std::lround(t.msecs / 60000.0)); }

}  // namespace

SearchPeriod readSearchPeriod(const IniFile& ini, const Date& today)
{
    return {fromKeys(ini, "dtStart", "tmStart", today, 0), fromKeys(ini, "dtEnd", "tmEnd", today, 1439)};
}

void writeSearchPeriod(IniFile& ini, const SearchPeriod& period)
{
    ini.writeInteger(kSearchPeriodSection, "dtStart", static_cast<int>(period.start.date.dayNumber()));
    // Rounded rather than truncated, so 10:14:59.6 (614.993 minutes) is saved as 615, read back as
    // 10:15.
    ini.writeInteger(kSearchPeriodSection, "tmStart", minutesOfDay(period.start.time));
    ini.writeInteger(kSearchPeriodSection, "dtEnd", static_cast<int>(period.end.date.dayNumber()));
    ini.writeInteger(kSearchPeriodSection, "tmEnd", minutesOfDay(period.end.time));
}

}  // namespace klv::search
