#pragma once
// The one clock of the system. Production code asks it for "now"; tests set it.

#include "common/datetime.h"

namespace klv::Clock {

// Local date and time of the machine, or the time a test has set.
DateTime now();
Date today();
// Milliseconds of a monotonic counter (the old tick count); follows a set time when one is set.
int64_t tickMs();

// Tests: freeze the clock at a given moment (nullopt returns to the real clock), or move it on.
void setNow(std::optional<DateTime> fixed);
void advanceSeconds(int64_t seconds);

}  // namespace klv::Clock
