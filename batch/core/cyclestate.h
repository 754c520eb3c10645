#pragma once
// What the minute cycle keeps between the program's runs, in the state file beside the program
// (batchstate.h): the day the night upkeep last ran, so that a program started by a scheduler
// ("/closeafter") does the day's upkeep once whenever it first runs after midnight, and the
// month whose text list was last dealt with (written, or reported as not written), so that a
// list is written once and a list whose day passed is reported once.

#include "common/datetime.h"

#include <optional>
#include <string>

namespace klv::batch {

// [CYCLE] LastUpkeep; nullopt when the file, the key or a valid date is missing.
std::optional<Date> readLastNightUpkeep(const std::string& statePath);
// Throws FileError when the file cannot be written.
void writeLastNightUpkeep(const std::string& statePath, const Date& day);

// [CYCLE] TextListMonth as year * 12 + month; nullopt when missing or unreadable.
std::optional<int> readTextListMonth(const std::string& statePath);
// Throws FileError when the file cannot be written.
void writeTextListMonth(const std::string& statePath, int monthNumber);

}  // namespace klv::batch
