#include "platform/fs/filelock.h"

#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/fs/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace klv {

namespace {

constexpr std::chrono::milliseconds kPoll{50};

// A lock file is a regular file of its own folder: a link (to whatever) or a pipe laid under its
// name is refused with what it is, never followed or waited for.
int openLockFile(const std::string& path)
{
    std::string why;
    const int fd = openRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0666, &why);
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

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::string& path, std::chrono::milliseconds wait,
                                          const std::function<void()>& whileWaiting)
{
    int fd = openLockFile(path);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (namesFile(path, fd))
                return FileLock(fd, path);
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
        std::this_thread::sleep_for(kPoll);
        // The holder's file may have lost its name: then the wait is for the file named now.
        if (!namesFile(path, fd)) {
            ::close(fd);
            fd = openLockFile(path);
        }
    }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

bool FileLock::stillNamed() const { return fd_ >= 0 && namesFile(path_, fd_); }

void FileLock::writeNote(std::string_view text)
{
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        throw FileError(fsText("@cWrite", {path_}) + ": " + std::strerror(errno));
}

}  // namespace klv
