#include "batch/core/handover.h"

#include "platform/fs/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace klv::batch {

namespace {

std::string reason(const std::string& path) { return path + ": " + std::strerror(errno); }

// An open file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

int openNoSignal(const std::string& path, int flags, mode_t mode = 0666)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool lockExclusive(int fd, bool wait)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The first byte of the control file; false when the file cannot be opened or written.
bool writeControlByte(const std::string& path, char value)
{
    const Fd fd(openNoSignal(path, O_RDWR | O_CREAT | O_SYNC));
    return fd && ::pwrite(fd.get(), &value, 1, 0) == 1;
}

// Creates "stop" and locks it. A stale "stop" being cleared at the same moment may vanish under
// the lock; then the file is created again, so the collector always sees it.
std::optional<Fd> lockedStopFile(const std::string& path)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::optional<Fd> fd;
        fd.emplace(openNoSignal(path, O_RDWR | O_CREAT | O_TRUNC));
        if (!*fd || !lockExclusive(fd->get(), true))
            return std::nullopt;
        struct stat held {
        }, named{};
        if (::fstat(fd->get(), &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev)
            return fd;
    }
    errno = EAGAIN;
    return std::nullopt;
}

}  // namespace

bool hasFile(const std::string& folder, const char* name)
{
    const auto found = paths::findCaseInsensitive(folder, name);
    return found && paths::fileExists(*found);
}

bool HandOverCallFile(const std::string& folder, std::string* error)
{
    if (!paths::folderExists(folder))
        return false;
    const std::string stopPath = paths::joinPath(folder, kStopFile);
    std::optional<Fd> stop = lockedStopFile(stopPath);
    if (!stop) {
        if (error)
            *error = reason(stopPath);
        return false;
    }
    const std::string control = paths::joinPath(folder, kControlFile);
    writeControlByte(control, 1);

    bool renamed = false;
    if (const auto callFile = paths::findCaseInsensitive(folder, kCallFile); callFile && paths::fileExists(*callFile)) {
        const FsResult moved = paths::renameFile(*callFile, paths::joinPath(folder, kWorkFile));
        renamed = moved.ok();
        if (!moved && error)
            *error = moved.error;
    }

    writeControlByte(control, 0);
    // Removed while still locked, so nobody takes a live hand-over for a stale one.
    ::unlink(stopPath.c_str());
    return renamed;
}

bool ClearStaleHandOver(const std::string& folder, std::string* error)
{
    const auto stopPath = paths::findCaseInsensitive(folder, kStopFile);
    if (!stopPath || !paths::fileExists(*stopPath))
        return false;
    const Fd stop(openNoSignal(*stopPath, O_RDONLY));
    if (!stop) {
        if (error)
            *error = reason(*stopPath);
        return false;
    }
    if (!lockExclusive(stop.get(), false))
        return false;  // a running batch program is handing over right now
    if (const auto existing = paths::findCaseInsensitive(folder, kControlFile);
        existing && paths::fileExists(*existing)) {
        if (!writeControlByte(*existing, 0)) {
            if (error)
                *error = reason(*existing);
            return false;
        }
    }
    if (::unlink(stopPath->c_str()) != 0) {
        if (error)
            *error = reason(*stopPath);
        return false;
    }
    return true;
}

}  // namespace klv::batch
