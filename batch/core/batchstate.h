#pragma once
// What the batch program keeps between its runs: the day of the last cost-alarm check, so that a
// program started several times a day (a scheduler's "/closeafter" runs) mails each alarm once.
// It lives in the program's own path + ".state", an INI file beside the options file: the options
// file is the options dialog's, which writes it from its controls, and it holds the mail password.

#include "common/datetime.h"

#include <optional>
#include <string>

namespace klv::batch {

// programPath + ".state".
std::string stateFilePath(const std::string& programPath);

// [ALARM] LastCheck; nullopt when the file, the key or a valid date is missing.
std::optional<Date> readLastAlarmCheck(const std::string& path);
// Throws FileError when the file cannot be written.
void writeLastAlarmCheck(const std::string& path, const Date& day);

}  // namespace klv::batch
