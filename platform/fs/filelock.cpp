#include "platform/fs/filelock.h"

#include "platform/fs/filemodes.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fswords.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace klv {

namespace {

constexpr std::chrono::milliseconds kPoll{50};

// Why a lock file of this status in a folder of that status is open to more than those who may
// write the folder, or is not the programs' own (a second name of another file, a stranger's who
// may change its mode at will); empty when it is neither.
std::string untrustedWhy(const struct stat& file, const struct stat& folder)
{
    const unsigned extra = (file.st_mode & 0066u) & ~madeFileMode(folder, MadeFor::Writers);
    if (extra == 0 && notOwnFileText(file, folder).empty())
        return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.st_mode & 07777));
    std::string why = fsText("@cLockUntrusted", {mode, std::to_string(file.st_uid)});
    if (file.st_nlink > 1)
        why += " (" + fsText("@cHardLink", {std::to_string(file.st_nlink)}) + ")";
    return why;
}

// Whether the lock file open as fd is the programs' own: one that may be written (a note).
bool ownLockFile(int fd, const std::string& path)
{
    struct stat file {};
    struct stat folder {};
    return ::fstat(fd, &file) == 0 && ::stat(folderOfPath(path).c_str(), &folder) == 0
        && notOwnFileText(file, folder).empty();
}

std::string untrustedWhy(int fd, const std::string& path)
{
    struct stat file {};
    struct stat folder {};
    if (::fstat(fd, &file) != 0 || ::stat(folderOfPath(path).c_str(), &folder) != 0)
        return {};
    return untrustedWhy(file, folder);
}

// A lock file is a regular file of its own folder: a link (to whatever) or a pipe laid under its
// name is refused with what it is, never followed or waited for. One this program makes gets the
// mode of its folder's writers whatever the umask says. A file there that is not the programs'
// own (a second name of another file, a stranger's) is opened for its lock alone, never to be
// written: once its lock is held, a new lock file takes the name.
int openLockFile(const std::string& path)
{
    std::string why;
    int fd = openRegularFile(path, O_RDWR | O_CREAT, MadeFor::Writers, &why);
    if (fd < 0 && errno == kNotOwnFile) {
        do
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            why = notRegularFileText(st.st_mode);
            ::close(fd);
            fd = -1;
        } else if (fd < 0) {
            why = std::strerror(errno);
        }
    }
    if (fd < 0)
        throw FileError(cannotOpenLockText(path, why));
    return fd;
}

// The path leads to the file open as fd.
bool namesFile(const std::string& path, int fd)
{
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::lstat(path.c_str(), &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::atomic<unsigned> gReplacements{0};

// The lock of an untrusted file is held (fd): a new lock file of the right mode, locked, takes
// its name, so that a reader who opened the old one holds nothing of worth. Returns the new
// file's descriptor, or fd (made of the right mode where this user owns it) when no new file can
// take the name: the holding is right all the same.
int replaceUntrusted(const std::string& path, int fd)
{
    const bool own = ownLockFile(fd, path);
    const std::string fresh = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++gReplacements);
    const int made = openRegularFile(fresh, O_RDWR | O_CREAT | O_EXCL, MadeFor::Writers);
    if (made >= 0) {
        // What the programs' own old file holds (a holder's note) goes over with the name; nothing
        // of a file that is not theirs does.
        char note[4096];
        const ssize_t n = own ? ::pread(fd, note, sizeof note, 0) : 0;
        const bool copied = n <= 0 || ::pwrite(made, note, static_cast<size_t>(n), 0) == n;
        if (copied && ::flock(made, LOCK_EX | LOCK_NB) == 0 && ::rename(fresh.c_str(), path.c_str()) == 0) {
            ::close(fd);
            return made;
        }
        const int err = errno;
        ::close(made);
        ::unlink(fresh.c_str());
        errno = err;
    }
    // A file that is not the programs' own is never written, nor its mode changed.
    if (!own) {
        const int err = errno;
        ::close(fd);
        throw FileError(cannotOpenLockText(path, std::strerror(err)));
    }
    static_cast<void>(::fchmod(fd, lockFileMode(folderOfPath(path))));
    return fd;
}

}  // namespace

unsigned lockFileMode(const std::string& folder) { return madeFileModeIn(folder, MadeFor::Writers); }

std::optional<FileLock> FileLock::acquire(const std::string& path, std::chrono::milliseconds wait,
                                          const std::function<void()>& whileWaiting)
{
    int fd = openLockFile(path);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (namesFile(path, fd)) {
                if (!untrustedWhy(fd, path).empty())
                    fd = replaceUntrusted(path, fd);
                return FileLock(fd, path);
            }
            // Locked a file that lost its name meanwhile: the lock is on the file the name leads
            // to now.
            ::close(fd);
            fd = openLockFile(path);
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            ::close(fd);
            throw FileError(cannotLockText(path, err));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return std::nullopt;
        }
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kPoll,
            std::max<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                          std::chrono::milliseconds(1))));
        // The holder's file may have lost its name: then the wait is for the file named now.
        if (!namesFile(path, fd)) {
            ::close(fd);
            fd = openLockFile(path);
        }
    }
}

FileLock FileLock::take(const std::string& path, std::chrono::milliseconds bound,
                        const std::function<void()>& whileWaiting)
{
    if (std::optional<FileLock> lock = acquire(path, bound, whileWaiting))
        return std::move(*lock);
    throw LockHeld(heldText(path));
}

std::string FileLock::untrustedText(const std::string& path)
{
    struct stat file {};
    struct stat folder {};
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || ::stat(folderOfPath(path).c_str(), &folder) != 0)
        return {};
    return untrustedWhy(file, folder);
}

std::string FileLock::heldText(const std::string& path)
{
    std::string text = fsText("@cLockHeldBy", {path});
    if (const std::string why = untrustedText(path); !why.empty())
        text += " (" + why + ")";
    return text;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

bool FileLock::stillNamed() const { return fd_ >= 0 && namesFile(path_, fd_); }

std::string FileLock::readNote(size_t most) const
{
    std::string note(most, '\0');
    ssize_t n;
    do
        n = ::pread(fd_, note.data(), most, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw FileError(fsText("@cRead", {path_}) + ": " + std::strerror(errno));
    note.resize(static_cast<size_t>(n));
    return note;
}

void FileLock::writeNote(std::string_view text)
{
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        throw FileError(fsText("@cWrite", {path_}) + ": " + std::strerror(errno));
}

}  // namespace klv
