#pragma once
// Appending a line to a text file that other processes append to at the same time
// (a program's log, "klvcalc.log" shared by the desktop and the batch program).

#include <string>
#include <string_view>

namespace klv {

// Appends line and a line feed to the file at path, creating it (mode 0644) when missing.
// The file is opened with O_APPEND for this one line and held under an exclusive advisory lock
// (flock) while the line is written, so lines of several writers never interleave. A writer that
// holds the lock is waited for; another program merely having the file open does not matter.
// Returns false when the file cannot be opened or written; error (when given) then receives
// the path and the system's reason.
bool appendLineLocked(const std::string& path, std::string_view line, std::string* error = nullptr);

}  // namespace klv
