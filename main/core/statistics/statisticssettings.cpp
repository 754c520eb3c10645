/*
 * Reads and writes the statistics window's choices in Chart.ini in the site folder. Reading maps
 * the stored integers back to enums and clamps the date indexes. Writing stores each enum's
 * integer value, so both sides pair Price, Count and Duration with 0, 1 and 2.
 */
#include "main/core/statistics/statisticssettings.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <algorithm>

namespace klv::statistics {

namespace {

std::string iniPath(const std::string& siteFolder) { return paths::withTrailingSlash(siteFolder) + "Chart.ini"; }

}  // namespace

StatSettings readStatSettings(const std::string& siteFolder)
{
    StatSettings s;
    const IniFile ini(iniPath(siteFolder));
    const int measure = ini.readInteger("MENU", "onDurat", 0);
    // 0 is Price, 1 is Count, and any other value is Duration, so a stored 7 also reads as
    // Duration. The time unit below follows the same pattern.
    s.measure = measure == 0 ? Measure::Price : measure == 1 ? Measure::Count : Measure::Duration;
    s.perUnit = ini.readInteger("MENU", "onItem", 0) != 0;
    const int date = ini.readInteger("MENU", "onDate", 0);
    s.timeUnit = date == 0 ? TimeUnit::YearMonth : date == 1 ? TimeUnit::MonthDay : TimeUnit::DayHour;
    s.year = ini.readInteger("DATE", "Year", 2004);
    // Month and day indexes are clamped into 0..11 and 0..30, so a stored 13 reads as December.
    // The year is taken as it stands.
    s.monthIndex = std::clamp(ini.readInteger("DATE", "Month", 0), 0, 11);
    s.dayIndex = std::clamp(ini.readInteger("DATE", "Day", 0), 0, 30);
    return s;
}

void writeStatSettings(const std::string& siteFolder, const StatSettings& s)
{
    IniFile ini(iniPath(siteFolder));
    ini.writeInteger("MENU", "onDurat", static_cast<int>(s.measure));
    ini.writeInteger("MENU", "onItem", s.perUnit ? 1 : 0);
    ini.writeInteger("MENU", "onDate", static_cast<int>(s.timeUnit));
    ini.writeInteger("DATE", "Year", s.year);
    ini.writeInteger("DATE", "Month", s.monthIndex);
    ini.writeInteger("DATE", "Day", s.dayIndex);
}

}  // namespace klv::statistics
