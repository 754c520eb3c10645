#pragma once
// The server's log: lines for the window's log memo, mirrored into klvnet.log while the mirror
// is open. Any thread may log; the window takes the waiting lines on its own thread.
//
// No client can make the log grow faster than a bound, whatever it sends: a line that a request
// makes is one line with its control characters shown as %XX, its fields cut to a length and the
// whole line too, and the lines of one address are held to a share a minute (logthrottle.h), with
// a share kept for the quiet; the rest told as counts, by address. The file is turned over by size (rotatinglogfile.h), so the log and its
// kept copies take at most mostFileBytes() of the disk. A line the file cannot take (a full disk)
// still reaches the memo; the first failure is said there, and the lines lost until the file
// takes lines again are counted in the file and the memo once it does (or when it is closed).

#include "common/datetime.h"
#include "platform/log/rotatinglogfile.h"
#include "web/core/logthrottle.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

// The kinds of lines a client's request makes, each held to its own share.
inline constexpr std::string_view kRequestLines = "request";  // the request line, its headers and form
inline constexpr std::string_view kPageLines = "page";        // what a page builder logs
// and kLoginLines (logthrottle.h): a login's failures and brakes

// The length a field that comes from a client (a path, a header) is cut to in a log line.
inline constexpr size_t kLoggedFieldBytes = 256;

// text as one log line: control characters, those that show nothing or break a line (U+2028) and
// bytes that are no UTF-8 written %XX, and cut to `most` bytes at a character's
// start with the length it had ("... (8192 bytes)").
std::string logField(std::string_view text, size_t most = kLoggedFieldBytes);
// "[HH:NN:SS peer]", how the lines of a request begin.
std::string requestStamp(std::string_view peer);

class WebLog {
public:
    // Lines that wait for the window beyond this many drop their oldest, so that a window that
    // is not shown never makes the log grow without end.
    static constexpr size_t kMaxWaitingLines = 2000;
    // A line that a request makes is cut to this length.
    static constexpr size_t kMaxLineBytes = 2048;

    explicit WebLog(LogThrottle::Bounds throttle = {}, RotatingLogFile::Bounds file = {});

    // Logs a line of the server itself; a text with line breaks gives several lines.
    void log(std::string_view text);
    // Logs a line that a request of the client at address made, within the share of its kind.
    void logFrom(std::string_view address, std::string_view kind, std::string_view line);
    // A request refused without an answer of the pages: status (0: none) and why, and the start
    // of its request line as it came.
    void logRefusal(std::string_view address, int status, std::string_view why, std::string_view request);
    // Tells what the minute that has ended left out (the window calls it every second; logging
    // does too).
    void tick();

    // The lines logged since the last call, oldest first.
    std::vector<std::string> takeLines();
    // Called (on the logging thread) whenever a line starts waiting; the window wakes up on it.
    void setWake(std::function<void()> wake);

    // Opens the mirror file (appending to an existing one); false when it cannot be written, in
    // which case "*** Unable to open log file ***" is logged. Does nothing when already open.
    bool openFile(const std::string& path);
    void closeFile();
    bool fileOpen() const;
    // The most the log file and its turned-over copies take of the disk.
    uint64_t mostFileBytes() const;

private:
    void queueLocked(std::string_view text);
    // One line to the memo and the file.
    void writeLocked(std::string_view line);
    void tickLocked();
    void tellLostLocked(bool closing);

    const RotatingLogFile::Bounds fileBounds_;
    mutable std::mutex mutex_;
    std::deque<std::string> waiting_;
    std::function<void()> wake_;
    std::optional<RotatingLogFile> file_;
    LogThrottle throttle_;
    // Lines the file could not take since it last took one, and why.
    uint64_t lost_ = 0;
    DateTime lostSince_;
    std::string lostWhy_;
};

}  // namespace klv::web
