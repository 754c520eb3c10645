/*
 * Kills the process when KLV_TEST_CRASH_AT names this point.
 */
#include "calc/crashpoint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace klv::calc {

void crashPoint(const char* name)
{
    // Read once, at the first call.
    static const char* const chosen = std::getenv("KLV_TEST_CRASH_AT");
    if (chosen && std::strcmp(chosen, name) == 0)
        std::raise(SIGKILL);
}

}  // namespace klv::calc
