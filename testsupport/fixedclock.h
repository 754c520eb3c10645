// The system's clock held at a moment for as long as a test keeps this object; the real clock
// comes back when it goes.
#pragma once

#include "common/clock.h"

namespace klv::testing {

class FixedClock {
public:
    explicit FixedClock(const DateTime& now) { Clock::setNow(now); }
    ~FixedClock() { Clock::setNow(std::nullopt); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(const DateTime& now) { Clock::setNow(now); }
    void advanceSeconds(int64_t seconds) { Clock::advanceSeconds(seconds); }
};

}  // namespace klv::testing
