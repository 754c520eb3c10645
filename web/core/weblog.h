#pragma once
// The server's log: lines for the window's log memo, mirrored into klvnet.log while the mirror
// is open. Any thread may log; the window takes the waiting lines on its own thread.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

class WebLog {
public:
    // Lines that wait for the window beyond this many drop their oldest, so that a window that
    // is not shown never makes the log grow without end.
    static constexpr size_t kMaxWaitingLines = 2000;

    // Logs a text; a text with line breaks gives several lines.
    void log(std::string_view text);
    // The lines logged since the last call, oldest first.
    std::vector<std::string> takeLines();
    // Called (on the logging thread) whenever a line starts waiting; the window wakes up on it.
    void setWake(std::function<void()> wake);

    // Opens the mirror file (appending to an existing one); false when it cannot be written, in
    // which case "*** Unable to open log file ***" is logged. Does nothing when already open.
    bool openFile(const std::string& path);
    void closeFile();
    bool fileOpen() const;

private:
    void queueLocked(std::string_view text);

    mutable std::mutex mutex_;
    std::deque<std::string> waiting_;
    std::function<void()> wake_;
    std::string filePath_;
    bool fileOpen_ = false;
};

}  // namespace klv::web
