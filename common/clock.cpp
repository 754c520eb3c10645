/*
 * Gives the local time and a millisecond tick, both of which a test can freeze through setNow and
 * move on through advanceSeconds; one mutex guards the fixed moment and its tick.
 */
#include "common/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace klv::Clock {

namespace {
std::mutex gMutex;
std::optional<DateTime> gFixed;
int64_t gFixedTick = 0;
}  // namespace

DateTime now()
{
    {
        std::lock_guard lock(gMutex);
        if (gFixed)
            return *gFixed;
    }
    const auto tp = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The milliseconds come from the epoch count, because std::tm holds whole seconds only.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday},
                    Time::fromHms(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms))};
}

Date today() { return now().date; }

int64_t tickMs()
{
    {
        std::lock_guard lock(gMutex);
        if (gFixed)
            return gFixedTick;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void setNow(std::optional<DateTime> fixed)
{
    std::lock_guard lock(gMutex);
    // Setting or clearing the moment leaves the fixed tick where it was, so tickMs goes on from
    // that value.
    gFixed = fixed;
}

void advanceSeconds(int64_t seconds)
{
    std::lock_guard lock(gMutex);
    if (!gFixed)
        return;
    gFixed = gFixed->addSeconds(seconds);
    // The tick moves by the same seconds, so durations measured with tickMs match the moved time.
    gFixedTick += seconds * 1000;
}

}  // namespace klv::Clock
