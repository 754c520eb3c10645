#include "web/core/loginbrake.h"

#include "common/clock.h"

#include <algorithm>
#include <limits>

namespace klv::web {

namespace {

int64_t secondsUntil(int64_t untilMs, int64_t now) { return untilMs > now ? (untilMs - now + 999) / 1000 : 0; }

}  // namespace

LoginBrake::LoginBrake(LoginBrakePolicy policy) : policy_(policy) {}

bool LoginBrake::stale(const Count& c, int64_t now) const
{
    return now - c.lastFailureMs > int64_t{policy_.forgetAfterSec} * 1000;
}

template <class Counts>
LoginBrake::Count& LoginBrake::fail(Counts& counts, const typename Counts::key_type& key, int freeFailures,
                                    int64_t now) const
{
    auto it = counts.find(key);
    if (it == counts.end()) {
        forgetStale(counts, now);
        it = counts.emplace(key, Count{}).first;
    } else if (stale(it->second, now)) {
        it->second = Count{};
    }
    Count& c = it->second;
    ++c.failures;
    c.lastFailureMs = now;
    const int beyond = c.failures - freeFailures;
    if (beyond <= 0)
        return c;
    int64_t wait = policy_.firstWaitSec;
    for (int i = 1; i < beyond && wait < policy_.maxWaitSec; ++i)
        wait *= 2;
    wait = std::min<int64_t>(wait, policy_.maxWaitSec);
    c.shutUntilMs = now + wait * 1000;
    return c;
}

// Makes room for a new count: those without failures for long go, and when still full, the
// stalest.
template <class Counts>
void LoginBrake::forgetStale(Counts& counts, int64_t now) const
{
    if (counts.size() < policy_.maxTracked)
        return;
    std::erase_if(counts,
                  [&](const auto& entry) { return stale(entry.second, now) && entry.second.shutUntilMs <= now; });
    while (counts.size() >= policy_.maxTracked) {
        const auto stalest = std::min_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailureMs < b.second.lastFailureMs;
        });
        counts.erase(stalest);
    }
}

int64_t LoginBrake::waitOf(const Count* c, int64_t now) const { return c ? secondsUntil(c->shutUntilMs, now) : 0; }

// The name's pace holds only an address that has failed on the name, and only while the name
// is being guessed; it runs from that address's own last failure, so that others' tries never
// push it further.
int64_t LoginBrake::paceOf(const std::string& name, const Count* pair, int64_t now) const
{
    if (!pair || stale(*pair, now))
        return 0;
    const auto it = names_.find(name);
    if (it == names_.end() || stale(it->second, now) || it->second.failures <= policy_.freeNameFailures)
        return 0;
    return secondsUntil(pair->lastFailureMs + int64_t{policy_.namePaceSec} * 1000, now);
}

int LoginBrake::addressesOf(const std::string& name, int64_t now) const
{
    int n = 0;
    for (auto it = pairs_.lower_bound(Pair{name, std::string()}); it != pairs_.end() && it->first.first == name; ++it)
        n += stale(it->second, now) ? 0 : 1;
    return n;
}

int64_t LoginBrake::waitSeconds(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const auto pair = pairs_.find(Pair{name, address});
    const Count* ofPair = pair == pairs_.end() ? nullptr : &pair->second;
    const auto addr = addresses_.find(address);
    const Count* ofAddress = addr == addresses_.end() ? nullptr : &addr->second;
    return std::max({waitOf(ofPair, now), waitOf(ofAddress, now), paceOf(name, ofPair, now)});
}

LoginBrake::Failure LoginBrake::failed(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const Count& pair = fail(pairs_, Pair{name, address}, policy_.freePairFailures, now);
    const Count& ofAddress = fail(addresses_, address, policy_.freeAddressFailures, now);
    // The name's own count only paces; it never shuts the name out.
    const Count& ofName = fail(names_, name, std::numeric_limits<int>::max(), now);
    Failure f;
    f.nameFailures = ofName.failures;
    f.namePaced = ofName.failures > policy_.freeNameFailures;
    f.nameAddresses = addressesOf(name, now);
    f.waitSec = std::max({waitOf(&pair, now), waitOf(&ofAddress, now), paceOf(name, &pair, now)});
    return f;
}

void LoginBrake::succeeded(const std::string& name, const std::string& address)
{
    std::lock_guard lock(mutex_);
    pairs_.erase(Pair{name, address});
}

}  // namespace klv::web
