// A child process of a test waited for with a deadline: one that hangs is killed, and the test
// fails with a message instead of waiting for ever.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace klv::testing {

inline constexpr std::chrono::seconds kChildDeadline{60};

// The wait status of the child once it ended; nullopt when it did not end within the deadline
// (it is then killed and reaped).
std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds deadline = kChildDeadline);

// True when the child ended within the deadline with exit code 0.
bool childSucceeded(pid_t pid, std::chrono::milliseconds deadline = kChildDeadline);

// True once the child has stopped itself (SIGSTOP), holding what it holds there; false when it
// ended instead or did neither within the deadline (it is then killed and reaped).
bool waitForChildStop(pid_t pid, std::chrono::milliseconds deadline = kChildDeadline);

}  // namespace klv::testing
