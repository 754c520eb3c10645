#include "testsupport/lockholder.h"

#include "testsupport/childprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace klv::testing {

namespace {

// Reads the child's one byte of news within the deadline: '1' once it holds the lock.
bool childSaysLocked(int fd)
{
    const auto end = std::chrono::steady_clock::now() + kChildDeadline;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char news = 0;
        const ssize_t n = ::read(fd, &news, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 && news == '1';
    }
}

}  // namespace

// The child holds the lock until the test lets go (its end of the pipe closed, also when the test
// process dies) or kills it. It says it holds the lock through a pipe rather than by stopping
// itself: a stop is told to one waitpid only, and a stopped holder outlives a test that crashed.
LockHolder::LockHolder(const std::string& path)
{
    int news[2];
    int hold[2];
    if (::pipe2(news, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(news[0]);
        ::close(news[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        for (const int fd : {news[0], news[1], hold[0], hold[1]})
            ::close(fd);
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::close(news[0]);
        ::close(hold[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        const char said = locked ? '1' : '0';
        if (::write(news[1], &said, 1) != 1 || !locked)
            ::_exit(1);
        char any = 0;
        while (::read(hold[0], &any, 1) < 0 && errno == EINTR) {}
        ::_exit(0);
    }
    ::close(news[1]);
    ::close(hold[0]);
    release_ = hold[1];
    const bool locked = childSaysLocked(news[0]);
    ::close(news[0]);
    if (!locked) {
        stop();
        throw std::runtime_error("the lock holder could not lock " + path);
    }
}

LockHolder::~LockHolder() { stop(); }

void LockHolder::stop()
{
    if (release_ >= 0)
        ::close(release_);
    release_ = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    pid_ = -1;
}

std::string lockHolderText(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return " (" + name + ", " + std::to_string(pid) + ")";
}

}  // namespace klv::testing
