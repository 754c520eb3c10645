/*
 * Appends one line to a shared text file under an exclusive flock, with a mutex-guarded,
 * process-wide memory of files found held for a whole bound and of files whose failure was already
 * told. appendLine does the work and appendLineLocked folds its result into a Boolean.
 * appendLogLine falls back to the event log when appendLine fails.
 */
#include "platform/log/lockedappend.h"

#include "platform/fs/fswords.h"
#include "platform/fs/regularfile.h"
#include "platform/log/eventlog.h"

#include <mutex>
#include <set>
#include <sys/file.h>

namespace klv {

namespace {

// The files of this process found held for a whole bound, and those whose failure was told.
struct AppendMemory {
    std::mutex mutex;
    std::set<std::string> held;
    std::set<std::string> told;
};

AppendMemory& memory()
{
    static AppendMemory m;
    return m;
}

bool knownHeld(const std::string& path)
{
    std::lock_guard lock(memory().mutex);
    return memory().held.contains(path);
}

void rememberHeld(const std::string& path)
{
    std::lock_guard lock(memory().mutex);
    memory().held.insert(path);
}

// True the first time it is asked for path.
bool firstTelling(const std::string& path)
{
    std::lock_guard lock(memory().mutex);
    return memory().told.insert(path).second;
}

}  // namespace

AppendResult appendLine(const std::string& path, std::string_view line, std::chrono::milliseconds bound)
{
    RegularFile file = RegularFile::open(path, OpenFor::Append);
    if (!file.isOpen())
        return {AppendOutcome::Refused, file.error()};

    // A file system without locks (some network mounts) still gets the line: O_APPEND alone
    // keeps a single write whole there.
    const LockWait lock = lockWithin(file.fd(), true, knownHeld(path) ? std::chrono::milliseconds(0) : bound);
    if (lock == LockWait::Held) {
        rememberHeld(path);
        return {AppendOutcome::Held, fsText("@cWrite", {"\"" + path + "\""}) + ": " + fsText("@cLockHeld")};
    }

    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    const bool written = file.write(buffer);
    // Only a lock actually taken is released; on a file system without locks the line was written
    // without one.
    if (lock == LockWait::Taken)
        ::flock(file.fd(), LOCK_UN);
    // A failed close counts as a failed append even when the write went through.
    if (!file.close() || !written)
        return {AppendOutcome::Refused, file.error()};
    return {};
}

bool appendLineLocked(const std::string& path, std::string_view line, std::string* error)
{
    AppendResult result = appendLine(path, line);
    if (!result.ok() && error)
        *error = std::move(result.error);
    return result.ok();
}

AppendResult appendLogLine(const std::string& path, std::string_view line, const std::string& sharedDataPath,
                           std::string_view user, const std::function<void(const std::string& reason)>& tell)
{
    AppendResult result = appendLine(path, line);
    if (result.ok())
        return result;
    EventLog events(sharedDataPath);
    // firstTelling records the path even with no folder and no tell, so the notice is never
    // attempted twice for one path.
    if (firstTelling(path)) {
        const std::string told = result.error + "; " + fsText("@cLinesToEventLog");
        if (!sharedDataPath.empty())
            events.write(user, told);
        if (tell)
            tell(told);
    }
    // The line itself goes to the event log on every failure, after the notice on the first one.
    if (!sharedDataPath.empty())
        events.write(user, line);
    return result;
}

}  // namespace klv
