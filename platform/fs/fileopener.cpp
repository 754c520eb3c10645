#include "platform/fs/fileopener.h"

#include "platform/fs/filemodes.h"
#include "platform/fs/fswords.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace klv {

namespace {

int failWith(int err, std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    errno = err;
    return -1;
}

int systemFailure(std::string* why)
{
    const int err = errno;
    return failWith(err, why, std::strerror(err));
}

bool writesOrCreates(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

}  // namespace

int openFlagsFor(OpenFor how)
{
    switch (how) {
    case OpenFor::Read:
        return O_RDONLY;
    case OpenFor::Append:
        return O_WRONLY | O_APPEND | O_CREAT;
    case OpenFor::Update:
        return O_RDWR | O_CREAT;
    case OpenFor::Truncate:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenFor::CreateNew:
        return O_WRONLY | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

std::string notRegularFileText(unsigned mode)
{
    if (S_ISDIR(mode))
        return fsText("@cIsFolder");
    if (S_ISFIFO(mode))
        return fsText("@cIsFifo");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return fsText("@cIsDevice");
    if (S_ISSOCK(mode))
        return fsText("@cIsSocket");
    if (S_ISLNK(mode))
        return fsText("@cIsLink");
    return fsText("@cNotAFile");
}

std::string notRegularNameText(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return notRegularFileText(st.st_mode);
}

namespace {

// Why the regular file open as fd is not the programs' own; empty when it is.
std::string notOwn(int fd, const std::string& path)
{
    struct stat file {};
    struct stat folder {};
    if (::fstat(fd, &file) != 0)
        return {};
    if (::stat(folderOfPath(path).c_str(), &folder) != 0)
        return file.st_nlink > 1 ? fsText("@cHardLink", {std::to_string(file.st_nlink)}) : std::string();
    return notOwnFileText(file, folder);
}

// Bounds the retries of a name that changes between the look and the open.
constexpr int kLooks = 4;

}  // namespace

int openRegularFile(const std::string& path, int flags, MadeFor made, std::string* why)
{
    const bool own = writesOrCreates(flags) || (flags & O_NOFOLLOW) != 0;
    if (own)
        flags |= O_NOFOLLOW;
    // Emptied only once it is known to be a regular file: a device swapped in under the name
    // between the look and the open is never truncated.
    const bool truncate = (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;
    const bool follow = (flags & O_NOFOLLOW) == 0;
    const bool exclusive = (flags & O_EXCL) && (flags & O_CREAT);

    for (int look = 1;; ++look) {
        // Looked at first: merely opening some devices does something (a watchdog starts, a tape
        // rewinds), so only a name that leads to a regular file, or to nothing yet, is opened.
        struct stat named {};
        bool absent = false;
        if ((follow ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named)) == 0) {
            // A folder opened for writing is refused by the system, in its words.
            if (S_ISDIR(named.st_mode) && (flags & O_ACCMODE) != O_RDONLY)
                return failWith(EISDIR, why, std::strerror(EISDIR));
            if (!S_ISREG(named.st_mode))
                return failWith(S_ISDIR(named.st_mode) ? EISDIR : EINVAL, why, notRegularFileText(named.st_mode));
            if (exclusive)
                return failWith(EEXIST, why, std::strerror(EEXIST));
        } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
            return systemFailure(why);
        } else {
            absent = true;
        }
        // A missing name is made by this open alone, so that what it makes is its own and takes
        // its folder's rule; a name there is opened as it is.
        const int openFlags = (absent ? flags | O_EXCL : flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        struct stat folder {};
        const bool folderSeen = absent && ::stat(folderOfPath(path).c_str(), &folder) == 0;
        const unsigned mode = absent ? (folderSeen ? madeFileMode(folder, made) : 0600u) : 0;
        int fd;
        do
            fd = ::open(path.c_str(), openFlags, static_cast<mode_t>(mode));
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            // Another made the name, or took it away, between the look and the open.
            if (!exclusive && look < kLooks && (absent ? errno == EEXIST : errno == ENOENT && (flags & O_CREAT)))
                continue;
            // A link laid under the name between the look and the open.
            if (errno == ELOOP && !follow)
                return failWith(ELOOP, why, fsText("@cIsLink"));
            return systemFailure(why);
        }
        // The name may have been given to something else between the look and the open.
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int err = errno;
            ::close(fd);
            return failWith(err, why, std::strerror(err));
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            return failWith(EINVAL, why, notRegularFileText(opened.st_mode));
        }
        if (absent) {
            // The umask took bits the rule gives.
            static_cast<void>(folderSeen ? giveMadeRule(fd, folder, mode, made) : ::fchmod(fd, mode) == 0);
        } else if (own) {
            if (const std::string what = notOwn(fd, path); !what.empty()) {
                ::close(fd);
                return failWith(kNotOwnFile, why, what);
            }
        }
        if (truncate && opened.st_size != 0 && ::ftruncate(fd, 0) != 0) {
            const int err = errno;
            ::close(fd);
            return failWith(err, why, std::strerror(err));
        }
        const int status = ::fcntl(fd, F_GETFL);
        if (status >= 0)
            static_cast<void>(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
        return fd;
    }
}

int openFile(const std::string& path, OpenFor how, std::string* why, OpenOptions options)
{
    const int own = options.own && how == OpenFor::Read ? O_NOFOLLOW : 0;
    return openRegularFile(path, openFlagsFor(how) | own | (options.sync ? O_SYNC : 0), options.made, why);
}

int openUnnamedFile(const std::string& folder)
{
    int fd;
    do
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without nameless files: a named one (mode 600), removed at once.
        std::string name = folder + (folder.ends_with('/') ? "" : "/") + "klv-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    return fd;
}

std::FILE* openUnnamedStream()
{
    const char* tmp = std::getenv("TMPDIR");
    const int fd = openUnnamedFile(tmp && *tmp ? tmp : "/tmp");
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (!stream) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

LockWait lockWithin(int fd, bool exclusive, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            return LockWait::Taken;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return LockWait::Unsupported;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return LockWait::Held;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

}  // namespace klv
