#pragma once
// The program's own text log: where a program without a window (or one that runs unattended)
// keeps its messages. A program names its log file and the form of its lines once at start;
// the notifier writes there whatever it cannot show.

#include "common/datetime.h"

#include <functional>
#include <string>
#include <string_view>

namespace klv {

// Makes one log line (without the line feed) from the time of the entry and its text.
using LogLineFormatter = std::function<std::string(const DateTime& when, std::string_view text)>;

// "YYYY-MM-DD HH:MM:SS > text".
std::string defaultLogLine(const DateTime& when, std::string_view text);

// Sets the program's log file; an empty path turns the log off (the start state).
// A formatter left empty means defaultLogLine.
void setProgramLogFile(std::string path, LogLineFormatter formatter = {});
std::string programLogFile();

// Writes one entry, stamped with klv::Clock::now(), through appendLineLocked. Line breaks in
// text become single blanks, so an entry stays one line. Returns false when no log is set or the
// write failed; a failed write is reported on standard error.
bool writeProgramLog(std::string_view text);

}  // namespace klv
