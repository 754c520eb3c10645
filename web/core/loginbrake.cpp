#include "web/core/loginbrake.h"

#include "common/clock.h"

#include <algorithm>

namespace klv::web {

LoginBrake::LoginBrake(LoginBrakePolicy policy) : policy_(policy) {}

int64_t LoginBrake::waitOf(Counts& counts, const std::string& key, int64_t now) const
{
    const auto it = counts.find(key);
    if (it == counts.end() || it->second.shutUntilMs <= now)
        return 0;
    return (it->second.shutUntilMs - now + 999) / 1000;
}

int64_t LoginBrake::fail(Counts& counts, const std::string& key, int freeFailures, int64_t now) const
{
    auto it = counts.find(key);
    if (it == counts.end()) {
        forgetStale(counts, now);
        it = counts.emplace(key, Count{}).first;
    } else if (now - it->second.lastFailureMs > int64_t{policy_.forgetAfterSec} * 1000) {
        it->second = Count{};
    }
    Count& c = it->second;
    ++c.failures;
    c.lastFailureMs = now;
    const int beyond = c.failures - freeFailures;
    if (beyond <= 0)
        return 0;
    int64_t wait = policy_.firstWaitSec;
    for (int i = 1; i < beyond && wait < policy_.maxWaitSec; ++i)
        wait *= 2;
    wait = std::min<int64_t>(wait, policy_.maxWaitSec);
    c.shutUntilMs = now + wait * 1000;
    return wait;
}

// Makes room for a new count: those without failures for long go, and when still full, the
// stalest.
void LoginBrake::forgetStale(Counts& counts, int64_t now) const
{
    if (counts.size() < policy_.maxTracked)
        return;
    std::erase_if(counts, [&](const auto& entry) {
        return now - entry.second.lastFailureMs > int64_t{policy_.forgetAfterSec} * 1000
            && entry.second.shutUntilMs <= now;
    });
    while (counts.size() >= policy_.maxTracked) {
        const auto stalest = std::min_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailureMs < b.second.lastFailureMs;
        });
        counts.erase(stalest);
    }
}

int64_t LoginBrake::waitSeconds(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    return std::max(waitOf(names_, name, now), waitOf(addresses_, address, now));
}

int64_t LoginBrake::failed(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const int64_t byName = fail(names_, name, policy_.freeNameFailures, now);
    const int64_t byAddress = fail(addresses_, address, policy_.freeAddressFailures, now);
    return std::max(byName, byAddress);
}

void LoginBrake::succeeded(const std::string& name, const std::string& address)
{
    std::lock_guard lock(mutex_);
    names_.erase(name);
    addresses_.erase(address);
}

}  // namespace klv::web
