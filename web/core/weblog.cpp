#include "web/core/weblog.h"

#include "common/clock.h"
#include "platform/log/lockedappend.h"

#include <cstdio>

namespace klv::web {

namespace {

// "[HH:NN:SS YYYY/MM/DD " as the mirror file's own lines start.
std::string fileStamp()
{
    const DateTime now = Clock::now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d %04d/%02d/%02d ", now.time.hour(), now.time.minute(),
                  now.time.second(), now.date.year, now.date.month, now.date.day);
    return buf;
}

}  // namespace

void WebLog::queueLocked(std::string_view text)
{
    size_t start = 0;
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        waiting_.emplace_back(line);
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    while (waiting_.size() > kMaxWaitingLines)
        waiting_.pop_front();
}

void WebLog::log(std::string_view text)
{
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        queueLocked(text);
        if (fileOpen_) {
            std::string error;
            if (!appendLineLocked(filePath_, text, &error))
                queueLocked("*** Exception: " + error + " writing to log file ***");
        }
        wake = wake_;
    }
    if (wake)
        wake();
}

std::vector<std::string> WebLog::takeLines()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    return out;
}

void WebLog::setWake(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

bool WebLog::openFile(const std::string& path)
{
    {
        std::lock_guard lock(mutex_);
        if (fileOpen_)
            return true;
        if (appendLineLocked(path, fileStamp() + "Log file opened.]")) {
            filePath_ = path;
            fileOpen_ = true;
            return true;
        }
    }
    log("*** Unable to open log file ***");
    return false;
}

void WebLog::closeFile()
{
    std::lock_guard lock(mutex_);
    if (!fileOpen_)
        return;
    fileOpen_ = false;
    appendLineLocked(filePath_, fileStamp() + "Log file Closed.]");
}

bool WebLog::fileOpen() const
{
    std::lock_guard lock(mutex_);
    return fileOpen_;
}

}  // namespace klv::web
