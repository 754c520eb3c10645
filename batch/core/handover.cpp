#include "batch/core/handover.h"

#include "platform/fs/confinedfile.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"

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

// The first byte of the control file; false when the file cannot be opened or written.
bool writeControlByte(const std::string& path, char value, std::string* why = nullptr)
{
    const Fd fd(openFile(path, OpenFor::Update, why, {.sync = true}));
    if (!fd)
        return false;
    if (::pwrite(fd.get(), &value, 1, 0) == 1)
        return true;
    if (why)
        *why = std::strerror(errno);
    return false;
}

// Creates "stop" and locks it. A stale "stop" being cleared at the same moment may vanish under
// the lock; then the file is created again, so the collector always sees it. A lock that another
// holds past the bound is not waited for longer: the hand-over waits for the next import.
std::optional<Fd> lockedStopFile(const std::string& path, std::string* why)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::optional<Fd> fd;
        fd.emplace(openFile(path, OpenFor::Truncate, why));
        if (!*fd)
            return std::nullopt;
        if (lockWithin(fd->get(), true) == LockWait::Held) {
            *why = fsText("@cLockHeld");
            return std::nullopt;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd->get(), &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev)
            return fd;
    }
    *why = std::strerror(EAGAIN);
    return std::nullopt;
}

// A link at path whose file lies outside folder, with where it leads.
bool leadsOut(const std::string& path, const std::string& folder, std::string* where)
{
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode))
        return false;
    const Fd fd(openFile(path, OpenFor::Read));
    // A link that cannot be opened is no file to take over; the rename moves only the link.
    return fd && !openedInside(fd.get(), path, {folder}, where);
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
    std::string why;
    std::optional<Fd> stop = lockedStopFile(stopPath, &why);
    if (!stop) {
        if (error)
            *error = stopPath + ": " + why;
        return false;
    }
    const std::string control = paths::joinPath(folder, kControlFile);
    writeControlByte(control, 1);

    bool renamed = false;
    std::string outside;
    if (const auto callFile = paths::findCaseInsensitive(folder, kCallFile);
        callFile && paths::fileExists(*callFile) && leadsOut(*callFile, folder, &outside)) {
        // Taken over, a link would be read as the site's calls (and copied into its error
        // file) whatever it leads to; it stays where it was laid, said at every hand-over.
        if (error)
            *error = *callFile + ": " + fsText("@cLinkLeadsOut", {outside});
    } else if (callFile && paths::fileExists(*callFile)) {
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
    std::string why;
    const Fd stop(openFile(*stopPath, OpenFor::Read, &why));
    if (!stop) {
        if (error)
            *error = *stopPath + ": " + why;
        return false;
    }
    if (lockWithin(stop.get(), true, std::chrono::milliseconds(0)) == LockWait::Held)
        return false;  // a running batch program is handing over right now
    if (const auto existing = paths::findCaseInsensitive(folder, kControlFile);
        existing && paths::fileExists(*existing)) {
        if (!writeControlByte(*existing, 0, &why)) {
            if (error)
                *error = *existing + ": " + why;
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
