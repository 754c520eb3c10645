#include "calc/sitelock.h"

#include "platform/fs/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace klv::calc {

namespace {

constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

std::optional<SiteLock> SiteLock::acquire(const std::string& siteFolder, std::chrono::milliseconds wait,
                                          const std::function<void()>& whileWaiting)
{
    const std::string path = paths::joinPath(siteFolder, kSiteLockFile);
    int fd;
    do
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));

    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return SiteLock(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int err = errno;
            ::close(fd);
            throw std::runtime_error("Cannot lock " + path + ": " + std::strerror(err));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return std::nullopt;
        }
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(kPoll);
    }
}

SiteLock::SiteLock(SiteLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SiteLock::~SiteLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}

}  // namespace klv::calc
