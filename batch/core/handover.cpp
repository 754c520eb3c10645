#include "batch/core/handover.h"

#include "common/crashpoint.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"
#include "platform/fs/openfd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

namespace klv::batch {

namespace {

// The first byte of the control file; false when the file cannot be opened or written.
bool writeControlByte(const FolderHandle& folder, const std::string& name, char value, std::string* why = nullptr)
{
    const OpenFd fd(folder.openFile(name, OpenFor::Update, why, {.sync = true}));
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
std::optional<OpenFd> lockedStopFile(const FolderHandle& folder, std::string* why)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        OpenFd fd(folder.openFile(kStopFile, OpenFor::Truncate, why));
        if (!fd)
            return std::nullopt;
        if (lockWithin(fd.get(), true) == LockWait::Held) {
            *why = fsText("@cLockHeld");
            return std::nullopt;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd.get(), &held) == 0 && folder.look(kStopFile, named) && held.st_ino == named.st_ino
            && held.st_dev == named.st_dev)
            return fd;
    }
    *why = std::strerror(EAGAIN);
    return std::nullopt;
}

// What a name that is no regular file is, in words; for a link, where it leads.
std::string notTakenOverText(const FolderHandle& folder, const std::string& name, const struct stat& st)
{
    if (!S_ISLNK(st.st_mode))
        return notRegularFileText(st.st_mode);
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folder.fd(), name.c_str(), target, sizeof target - 1);
    return fsText("@cLinkNotTaken", {n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?")});
}

}  // namespace

bool hasFile(const FolderHandle& folder, const char* name)
{
    const auto found = folder.find(name);
    return found && folder.hasFile(*found);
}

bool HandOverCallFile(const FolderHandle& folder, std::string* error)
{
    if (!folder.isOpen())
        return false;
    std::string why;
    std::optional<OpenFd> stop = lockedStopFile(folder, &why);
    if (!stop) {
        if (error)
            *error = folder.pathOf(kStopFile) + ": " + why;
        return false;
    }
    crashPoint("handover-stop");
    const std::string control = folder.find(kControlFile).value_or(kControlFile);
    writeControlByte(folder, control, 1);
    crashPoint("handover-control");

    bool renamed = false;
    struct stat st {};
    if (const auto callFile = folder.find(kCallFile); callFile && folder.look(*callFile, st)) {
        if (!S_ISREG(st.st_mode)) {
            // Taken over, a link would be read as the site's calls (and copied into its error
            // file) whatever it leads to, and a pipe would hold the import: it stays where it was
            // laid, said at every hand-over.
            if (error)
                *error = folder.pathOf(*callFile) + ": " + notTakenOverText(folder, *callFile, st);
        } else {
            const FsResult moved = folder.rename(*callFile, folder, kWorkFile, false);
            renamed = moved.ok();
            if (!moved && error)
                *error = moved.error;
            crashPoint("handover-renamed");
        }
    }

    writeControlByte(folder, control, 0);
    crashPoint("handover-released");
    // Removed while still locked, so nobody takes a live hand-over for a stale one.
    static_cast<void>(folder.remove(kStopFile));
    return renamed;
}

bool ClearStaleHandOver(const FolderHandle& folder, std::string* error)
{
    const auto stopName = folder.find(kStopFile);
    if (!stopName || !folder.hasFile(*stopName))
        return false;
    std::string why;
    const OpenFd stop(folder.openFile(*stopName, OpenFor::Read, &why));
    if (!stop) {
        if (error)
            *error = folder.pathOf(*stopName) + ": " + why;
        return false;
    }
    if (lockWithin(stop.get(), true, std::chrono::milliseconds(0)) == LockWait::Held)
        return false;  // a running batch program is handing over right now
    if (const auto existing = folder.find(kControlFile); existing && folder.hasFile(*existing)) {
        if (!writeControlByte(folder, *existing, 0, &why)) {
            if (error)
                *error = folder.pathOf(*existing) + ": " + why;
            return false;
        }
    }
    if (const FsResult removed = folder.remove(*stopName); !removed) {
        if (error)
            *error = removed.error;
        return false;
    }
    return true;
}

}  // namespace klv::batch
