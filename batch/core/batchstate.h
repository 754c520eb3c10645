#pragma once
// What the batch program keeps between its runs: the day of the last cost-alarm check, so that a
// program started several times a day (a scheduler's "/closeafter" runs) checks once a day, the
// day of the last check that began, so that one cut short is done by the next run, and when each
// scheduled job last ran. It lives in the program's own path + ".state", an INI file beside the
// options file: the options file is the options dialog's, which writes it from its controls, and
// it holds the mail password.
//
// An earlier version also kept there the alarm mails that had not gone yet, one section each;
// the program moves them into its outbox (outbox.h) at its start and removes them here.

#include "common/datetime.h"
#include "platform/ini/inifile.h"

#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

// programPath + ".state".
std::string stateFilePath(const std::string& programPath);

// The state that every installation serving one data folder shares (the day of the last
// cost-alarm check): "klvbatch.state" in the shared data folder (ending in "/").
std::string sharedStateFilePath(const std::string& sharedDataPath);
// The lock of the work that is done once per data folder, whichever installation does it (the
// scheduled jobs, the cost alarms): "klvbatch.lck" in the shared data folder.
std::string sharedWorkLockPath(const std::string& sharedDataPath);
// Copies the alarm days of an installation's own state file (where an earlier version kept them)
// into the shared one when that has none. Throws FileError.
void adoptAlarmDays(const std::string& ownPath, const std::string& sharedPath);

// The most a state file holds: a line per job and a few days, and the alarm mails an earlier
// version kept, come nowhere near it.
inline constexpr size_t kStateLimit = size_t{4} << 20;
// The state file, read within kStateLimit: a larger one reads as empty and is not written over.
// It decides work: kept to those who may write its folder (platform/fs/filemodes.h).
IniFile stateIni(const std::string& path);
// At start: a state file larger than kStateLimit (grown by hand or by another program) is not
// read whole at every look; it is rebuilt from the values of its first kStateLimit bytes that
// read as this program writes them, and replaced. Returns the words of the refusal, naming the
// file, when it did so; nullopt when the file is within its bound or missing. Throws FileError
// when the rebuilt file cannot be written.
std::optional<std::string> rebuildOversizedState(const std::string& path);

// [ALARM] LastCheck; nullopt when the file, the key or a valid date is missing.
std::optional<Date> readLastAlarmCheck(const std::string& path);
// Throws FileError when the file cannot be written.
void writeLastAlarmCheck(const std::string& path, const Date& day);
// [ALARM] Run.<day>: who checked the day (an installation's checker words, costalarms.h), written
// before LastCheck names the day; nullopt for a day recorded by an earlier version, or none.
std::optional<std::string> readAlarmDayChecker(const std::string& path, const Date& day);
// Also forgets the checkers of days long past. Throws FileError when the file cannot be written.
void writeAlarmDayChecker(const std::string& path, const Date& day, const std::string& checker);
// [ALARM] Begun: the day of the last check that began (it is done once LastCheck says that day).
std::optional<Date> readAlarmCheckBegun(const std::string& path);
// Throws FileError when the file cannot be written.
void writeAlarmCheckBegun(const std::string& path, const Date& day);

// [JOBS] <ID>: the moment of the job's last run by the program's clock. A run that lies ahead of
// the clock tells of a clock that was ahead then (batch/core/jobrunner.h).
std::optional<DateTime> readJobLastRun(const std::string& path, int jobId);
// Throws FileError when the file cannot be written.
void writeJobLastRun(const std::string& path, int jobId, const DateTime& when);
// Throws FileError when the file cannot be written.
void forgetJobLastRun(const std::string& path, int jobId);

// [JOBRUN] <ID>.<period start, yyyymmddhhmmss>: the installation whose run of the job's period
// was about to mark it done (installationName), written before it does; nullopt for a period
// an earlier version ran, or none.
std::optional<std::string> readJobPeriodRunner(const std::string& path, int jobId, const std::string& period);
// Also forgets the job's older periods beyond the last few. Throws FileError when the file cannot
// be written.
void writeJobPeriodRunner(const std::string& path, int jobId, const std::string& period, const std::string& runner);

// Who an installation is among those serving one data folder: its machine and its own state file.
std::string installationName(const std::string& ownStatePath);

// An alarm mail that an earlier version kept.
struct KeptAlarm {
    std::string key;  // the check's day and the mail's number in it: "2024-03-10.2"
    std::vector<std::string> recipients;
    std::string body;
};

// The keys of every kept alarm mail, readable or not.
std::vector<std::string> keptAlarmKeys(const std::string& path);
// Every kept alarm mail that can be read back whole, oldest check first.
std::vector<KeptAlarm> readKeptAlarms(const std::string& path);
// Removes every kept alarm mail. Throws FileError.
void eraseKeptAlarms(const std::string& path);

}  // namespace klv::batch
