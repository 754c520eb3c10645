/*
 * Checks each named point against two environment variables, then tells the point to the observer
 * a test has set.
 */
#include "common/crashpoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace klv {

namespace {

std::function<void(const char*)>& observer()
{
    static std::function<void(const char*)> told;
    return told;
}

}  // namespace

void crashPoint(const char* name)
{
    // Static locals: the environment is read when the first point is reached, and later changes to
    // it are not seen.
    static const char* const crashAt = std::getenv("KLV_TEST_CRASH_AT");
    static const char* const stopAt = std::getenv("KLV_TEST_STOP_AT");
    if (crashAt && std::strcmp(crashAt, name) == 0)
        std::raise(SIGKILL);
    if (stopAt && std::strcmp(stopAt, name) == 0)
        std::raise(SIGSTOP);
    if (observer())
        observer()(name);
}

void observeCrashPoints(std::function<void(const char* name)> told) { observer() = std::move(told); }

}  // namespace klv
