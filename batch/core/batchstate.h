#pragma once
// What the batch program keeps between its runs: the day of the last cost-alarm check, so that a
// program started several times a day (a scheduler's "/closeafter" runs) checks once a day, and
// the alarm mails of a check that have not gone yet, so that a run without its mail server, or
// one that ended before the mail's last attempt, does not lose them: each is kept until the
// server took it or refused it for good. It lives in the program's own path + ".state", an INI
// file beside the options file: the options file is the options dialog's, which writes it from
// its controls, and it holds the mail password.

#include "common/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

// programPath + ".state".
std::string stateFilePath(const std::string& programPath);

// [ALARM] LastCheck; nullopt when the file, the key or a valid date is missing.
std::optional<Date> readLastAlarmCheck(const std::string& path);
// Throws FileError when the file cannot be written.
void writeLastAlarmCheck(const std::string& path, const Date& day);

// An alarm mail that has not gone yet.
struct KeptAlarm {
    std::string key;  // the check's day and the mail's number in it: "2024-03-10.2"
    std::vector<std::string> recipients;
    std::string body;
};

// Every kept alarm mail, oldest check first; a section that cannot be read back whole is left out.
std::vector<KeptAlarm> readKeptAlarms(const std::string& path);
// Keeps the mail (in place of one of the same key). Throws FileError.
void keepAlarm(const std::string& path, const KeptAlarm& alarm);
// The mail has gone (or was refused for good). Throws FileError.
void forgetAlarm(const std::string& path, const std::string& key);

}  // namespace klv::batch
