#pragma once
// Appending a line to a text file that other processes append to at the same time
// (a program's log, "klvcalc.log" shared by the desktop and the batch program).

#include "platform/fs/fileopener.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace klv {

enum class AppendOutcome {
    Written,
    Held,     // another program held the file locked for the whole bound
    Refused,  // the file cannot be opened or written (not a file, no rights, a full disk ...)
};

struct AppendResult {
    AppendOutcome outcome = AppendOutcome::Written;
    std::string error;  // names the file and the reason, unless written
    bool ok() const { return outcome == AppendOutcome::Written; }
};

// Appends line and a line feed to the file at path, creating it (mode 0644) when missing. The
// file is opened through the opener (a regular file only, a link at the name refused, never
// waited for) with O_APPEND for this one line, and held under an exclusive advisory lock (flock)
// while the line is written, so that lines of several writers never interleave. A holder of the
// lock is waited for at most bound; once a file was held that long, later lines of this process
// do not wait for it (a holder that keeps it would cost every line the bound) but take the lock
// only when it is free at once. Another program merely having the file open does not matter.
AppendResult appendLine(const std::string& path, std::string_view line,
                        std::chrono::milliseconds bound = kSharedFileLockBound);

// appendLine's outcome as a Boolean; error (when given) receives the reason.
bool appendLineLocked(const std::string& path, std::string_view line, std::string* error = nullptr);

// A log line that must not be lost: appended to the log file at path, or, when that is held past
// the bound or cannot be written, written into the event log of sharedDataPath under user, so
// that the run goes on. The first such failure of the file in this process is told once: through
// tell (the program's own words around the reason) and in the event log.
AppendResult appendLogLine(const std::string& path, std::string_view line, const std::string& sharedDataPath,
                           std::string_view user, const std::function<void(const std::string& reason)>& tell);

}  // namespace klv
