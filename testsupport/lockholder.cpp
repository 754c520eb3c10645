#include "testsupport/lockholder.h"

#include "testsupport/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace klv::testing {

LockHolder::LockHolder(const std::string& path)
{
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        // Stopped, it holds the lock until it is killed.
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    if (!waitForChildStop(pid_))
        throw std::runtime_error("the lock holder could not lock " + path);
}

LockHolder::~LockHolder()
{
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace klv::testing
