/*
 * Polls a child with non-blocking waitpid every 5 ms until it ends or stops or the deadline
 * passes; a late child is killed with SIGKILL and reaped with a blocking wait so that no zombie
 * stays behind.
 */
#include "testsupport/childprocess.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace klv::testing {

std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        // EINTR retries; any other error, such as a pid that is not this process's child, gives up
        // at once.
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool childSucceeded(pid_t pid, std::chrono::milliseconds deadline)
{
    const std::optional<int> status = waitForChild(pid, deadline);
    // A child ended by a signal is never a success, whatever its status holds.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool waitForChildStop(pid_t pid, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        // WUNTRACED makes a stop reported as well; an exit reported here returns false.
        const pid_t done = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (done == pid)
            return WIFSTOPPED(status);
        if (done < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace klv::testing
