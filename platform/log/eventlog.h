// The event log table log.db of the shared data folder (time, user, event text), as the programs
// write it and the desktop program trims it. The pricing library writes the same table from its
// hosts and trims it by its own rule, the batch program's night upkeep by its own.
#pragma once

#include <string>
#include <string_view>

namespace klv {

inline constexpr const char* kLogTable = "log.db";
// The desktop program keeps the last 1000 days of the log.
inline constexpr int kLogKeepDays = 1000;

class EventLog {
public:
    explicit EventLog(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Appends one row stamped with the clock's now. The first failed insert (the table is
    // locked by another program, missing or damaged) turns the writer off for the rest of the
    // run; it is reported on standard error only, as the log is no place to ask the user.
    void write(std::string_view user, std::string_view text);
    bool disabled() const { return disabled_; }

    // When the last row (in table order) is more than 1000 days after the first, deletes every
    // row older than the last row's time minus 1000 days. Throws DbError.
    static void trim(const std::string& sharedDataPath);

private:
    std::string folder_;
    bool disabled_ = false;
};

// The event log a program keeps its notes in where the user reads them again (the event log
// window of the desktop program): set once the program knows its shared data folder and its
// user; none by default, as in a host that is no program of the system.
void setProgramEventLog(std::string sharedDataPath, std::string user);
// Writes a row into it; false when none is set or the row could not be written.
bool writeProgramEventLog(std::string_view text);

}  // namespace klv
