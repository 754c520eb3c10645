/*
 * Keeps the program log's path and line formatter in mutex-guarded globals. Each message is
 * appended as one formatted line through appendLineLocked, and a failed append falls back to
 * standard error.
 */
#include "platform/log/programlog.h"

#include "common/clock.h"
#include "platform/log/lockedappend.h"

#include <cstdio>
#include <mutex>

namespace klv {

namespace {

std::mutex gMutex;
std::string gPath;
LogLineFormatter gFormatter;

// CR, LF and CRLF runs become one blank.
std::string oneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Example: "a\r\n\nb" becomes "a b", because the whole run of breaks is one blank.
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak)
                out.push_back(' ');
            inBreak = true;
        } else {
            out.push_back(c);
            inBreak = false;
        }
    }
    return out;
}

}  // namespace

std::string defaultLogLine(const DateTime& when, std::string_view text)
{
    // Example: a time and "started" give the time's ISO text, then " > started".
    std::string line = when.toIso();
    line += " > ";
    line += text;
    return line;
}

void setProgramLogFile(std::string path, LogLineFormatter formatter)
{
    std::lock_guard lock(gMutex);
    gPath = std::move(path);
    // A null formatter becomes defaultLogLine, so a set path always has a callable formatter.
    gFormatter = formatter ? std::move(formatter) : LogLineFormatter(defaultLogLine);
}

std::string programLogFile()
{
    std::lock_guard lock(gMutex);
    return gPath;
}

bool writeProgramLog(std::string_view text)
{
    std::string path;
    LogLineFormatter formatter;
    {
        // Path and formatter are copied under the lock and the append runs outside it, so a long
        // lock wait does not block setProgramLogFile.
        std::lock_guard lock(gMutex);
        // With no path set there is no log: the call returns false and nothing goes to standard
        // error.
        if (gPath.empty())
            return false;
        path = gPath;
        formatter = gFormatter;
    }
    const std::string line = formatter(Clock::now(), oneLine(text));
    std::string error;
    if (appendLineLocked(path, line, &error))
        return true;
    // The log is the last place a message could go; say why it is lost where someone may see it.
    const std::string report = "cannot write the log file " + error + "\n" + line + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);
    return false;
}

}  // namespace klv
