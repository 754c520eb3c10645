#pragma once
// The library's two logs: the text log klvcalc.log in the database folder, which the desktop
// and the batch program append to at the same time, and the event-log rows of log.db.

#include <string>

namespace klv::calc {

// Appends a line to <dbFolder>klvcalc.log under a lock. When the file is held locked past the
// bound or cannot be written, the line goes to the event log of dbFolder instead; the first time
// the user sees "Log irás hiba: " with the file and the reason, and the caller goes on.
void WriteCalcLog(const std::string& dbFolder, const std::string& text);

// The name of the running program's file, the user of the library's event-log rows.
std::string programFileName();

// Writes an event-log row (now, user, text) into log.db of dbFolder and trims the table to the
// newest maxLogSize rows (rows sharing the cut-off time stay). log.db failures do not stop the
// caller; they are noted in klvcalc.log.
void AddLogEntry(const std::string& dbFolder, int maxLogSize, const std::string& user, const std::string& text);

}  // namespace klv::calc
