/*
 * Keeps two [CYCLE] keys of the state file, each read or write opening the file anew through
 * stateIni, so the calls need no order between them. The upkeep day is stored as an ISO date; the
 * text-list month is stored as yyyy-mm text but handed out as one month number, year * 12 + month.
 */
#include "batch/core/cyclestate.h"

#include "batch/core/batchstate.h"

#include <cstdio>

namespace klv::batch {

namespace {
constexpr const char* kSection = "CYCLE";
constexpr const char* kUpkeepKey = "LastUpkeep";
constexpr const char* kTextListKey = "TextListMonth";
}  // namespace

std::optional<Date> readLastNightUpkeep(const std::string& statePath)
{
    return Date::fromIso(stateIni(statePath).readString(kSection, kUpkeepKey));
}

void writeLastNightUpkeep(const std::string& statePath, const Date& day)
{
    stateIni(statePath).writeString(kSection, kUpkeepKey, day.toIso());
}

std::optional<int> readTextListMonth(const std::string& statePath)
{
    // Kept as "yyyy-mm", which a person reading the file understands.
    const std::string text = stateIni(statePath).readString(kSection, kTextListKey);
    int year = 0, month = 0;
    char rest = 0;
    // The trailing %c makes any text after the month give 3 conversions, so "2024-03x" is refused;
    // a one-digit month such as "2024-3" still passes.
    if (std::sscanf(text.c_str(), "%4d-%2d%c", &year, &month, &rest) != 2 || year < 1900 || month < 1 || month > 12)
        return std::nullopt;
    return year * 12 + month;
}

void writeTextListMonth(const std::string& statePath, int monthNumber)
{
    // Reverses the month number: 24291 gives (24291 - 1) / 12 = 2024 and 24290 % 12 + 1 = 3,
    // written as "2024-03".
    const int year = (monthNumber - 1) / 12, month = (monthNumber - 1) % 12 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    stateIni(statePath).writeString(kSection, kTextListKey, text);
}

}  // namespace klv::batch
