/*
 * Runs a test's work in a forked child that drops to another user, then carries what the work said
 * back through a pipe, which the parent reads to its end before reaping the child under
 * waitForChild's deadline.
 */
#include "testsupport/asuser.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace klv::testing {

std::string whatWentWrongAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups, mode_t umask,
                            const std::function<std::string()>& work, std::chrono::milliseconds deadline)
{
    int pipe[2];
    // O_CLOEXEC keeps both pipe ends out of any program the work execs.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        std::string said;
        // Groups and group are set before the user, since once setuid drops root the other two
        // calls would be refused.
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            said = "cannot become user " + std::to_string(uid);
        } else {
            ::umask(umask);
            try {
                said = work();
            } catch (const std::exception& e) {
                said = e.what();
            }
        }
        static_cast<void>(::write(pipe[1], said.data(), said.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[1024];
    // The read reaches end of file when the child's write end closes at its exit, because the
    // parent closed its own copy first.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(pipe[0]);
    const std::optional<int> status = waitForChild(pid, deadline);
    // A child killed at the deadline or by a signal still returns what it said, marked as not
    // ended.
    if (!status || !WIFEXITED(*status))
        return "the work did not end: " + said;
    return said;
}

}  // namespace klv::testing
