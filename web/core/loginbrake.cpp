#include "web/core/loginbrake.h"

#include "common/clock.h"

#include <algorithm>
#include <limits>

namespace klv::web {

namespace {

int64_t secondsUntil(int64_t untilMs, int64_t now) { return untilMs > now ? (untilMs - now + 999) / 1000 : 0; }

// What a count costs in memory: its key's texts and the map's node around it.
size_t entryBytes(const std::string& key) { return 64 + sizeof(std::string) + key.size(); }
size_t entryBytes(const std::pair<std::string, std::string>& key)
{
    return entryBytes(key.first) + entryBytes(key.second);
}

}  // namespace

LoginBrake::LoginBrake(LoginBrakePolicy policy) : policy_(policy) {}

bool LoginBrake::stale(const Count& c, int64_t now) const
{
    return now - c.lastFailureMs > int64_t{policy_.forgetAfterSec} * 1000;
}

template <class Key>
LoginBrake::Count LoginBrake::fail(Table<Key>& table, const Key& key, int freeFailures, int64_t now) const
{
    auto it = table.counts.find(key);
    Count fresh;
    Count* c = &fresh;
    if (it != table.counts.end()) {
        c = &it->second;
        if (stale(*c, now))
            *c = Count{};
    } else if (const size_t cost = entryBytes(key); makeRoom(table, cost, now)) {
        c = &table.counts.emplace(key, Count{}).first->second;
        table.bytes += cost;
    }
    ++c->failures;
    c->lastFailureMs = now;
    const int beyond = c->failures - freeFailures;
    if (beyond <= 0)
        return *c;
    int64_t wait = policy_.firstWaitSec;
    for (int i = 1; i < beyond && wait < policy_.maxWaitSec; ++i)
        wait *= 2;
    wait = std::min<int64_t>(wait, policy_.maxWaitSec);
    c->shutUntilMs = now + wait * 1000;
    return *c;
}

// Makes room for a new count of `needed` bytes: those without failures for long go, and while
// still full, the stalest. False when the count would not fit even alone.
template <class Key>
bool LoginBrake::makeRoom(Table<Key>& table, size_t needed, int64_t now) const
{
    if (needed > policy_.maxBytes)
        return false;
    const auto full = [&] {
        return table.counts.size() >= policy_.maxTracked || table.bytes + needed > policy_.maxBytes;
    };
    if (!full())
        return true;
    const auto forget = [&](auto it) {
        table.bytes -= entryBytes(it->first);
        return table.counts.erase(it);
    };
    for (auto it = table.counts.begin(); it != table.counts.end();)
        it = stale(it->second, now) && it->second.shutUntilMs <= now ? forget(it) : std::next(it);
    while (!table.counts.empty() && full())
        forget(std::min_element(table.counts.begin(), table.counts.end(), [](const auto& a, const auto& b) {
            return a.second.lastFailureMs < b.second.lastFailureMs;
        }));
    return true;
}

// Remembers a login; when full, the login remembered longest ago goes.
template <class Key>
void LoginBrake::remember(Table<Key>& table, const Key& key, int64_t now) const
{
    auto it = table.counts.find(key);
    if (it == table.counts.end()) {
        const size_t cost = entryBytes(key);
        if (cost > policy_.maxBytes)
            return;
        while (!table.counts.empty()
               && (table.counts.size() >= policy_.maxTracked || table.bytes + cost > policy_.maxBytes)) {
            const auto oldest =
                std::min_element(table.counts.begin(), table.counts.end(), [](const auto& a, const auto& b) {
                    return a.second.lastLoginMs < b.second.lastLoginMs;
                });
            table.bytes -= entryBytes(oldest->first);
            table.counts.erase(oldest);
        }
        it = table.counts.emplace(key, Count{}).first;
        table.bytes += cost;
    }
    it->second.lastLoginMs = now;
}

template <class Key>
bool LoginBrake::remembered(const Table<Key>& table, const Key& key, int64_t now) const
{
    const auto it = table.counts.find(key);
    return it != table.counts.end() && now - it->second.lastLoginMs <= int64_t{policy_.rememberLoginsSec} * 1000;
}

int64_t LoginBrake::waitOf(const Count* c, int64_t now) const { return c ? secondsUntil(c->shutUntilMs, now) : 0; }

// The name's pace holds only an address that has failed on the name, and only while the name
// is being guessed; it runs from that address's own last failure, so that others' tries never
// push it further.
int64_t LoginBrake::paceOf(const std::string& name, const std::string& address, const Count* pair, int64_t now) const
{
    if (!pair || stale(*pair, now))
        return 0;
    // The name's owner, who logs in from there, mistyping: the name's own count there brakes it.
    if (remembered(logins_, Pair{name, address}, now) && pair->failures <= policy_.freePairFailures)
        return 0;
    const auto it = names_.counts.find(name);
    if (it == names_.counts.end() || stale(it->second, now) || it->second.failures <= policy_.freeNameFailures)
        return 0;
    return secondsUntil(pair->lastFailureMs + int64_t{policy_.namePaceSec} * 1000, now);
}

int LoginBrake::addressesOf(const std::string& name, int64_t now) const
{
    int n = 0;
    for (auto it = pairs_.counts.lower_bound(Pair{name, std::string()});
         it != pairs_.counts.end() && it->first.first == name; ++it)
        n += stale(it->second, now) ? 0 : 1;
    return n;
}

int64_t LoginBrake::waitSeconds(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const auto pair = pairs_.counts.find(Pair{name, address});
    const Count* ofPair = pair == pairs_.counts.end() ? nullptr : &pair->second;
    const auto addr = addresses_.counts.find(address);
    const Count* ofAddress = addr == addresses_.counts.end() ? nullptr : &addr->second;
    return std::max({waitOf(ofPair, now), waitOf(ofAddress, now), paceOf(name, address, ofPair, now)});
}

int LoginBrake::addressFailures(const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const auto it = addresses_.counts.find(address);
    return it == addresses_.counts.end() || stale(it->second, now) ? 0 : it->second.failures;
}

int LoginBrake::nameFailures(const std::string& name)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const auto it = names_.counts.find(name);
    return it == names_.counts.end() || stale(it->second, now) ? 0 : it->second.failures;
}

LoginBrake::Failure LoginBrake::failed(const std::string& name, const std::string& address, bool userName)
{
    // A try without a name guesses nothing; a broken client may send many.
    if (name.empty())
        return {};
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const Count pair = fail(pairs_, Pair{name, address}, policy_.freePairFailures, now);
    if (const auto it = pairs_.counts.find(Pair{name, address}); it != pairs_.counts.end())
        it->second.nobodys = !userName;
    // Beyond its free failures a name is braked there by its own count.
    Count ofAddress;
    if (pair.failures <= policy_.freePairFailures)
        ofAddress = fail(addresses_, address, policy_.freeAddressFailures, now);
    else if (const auto it = addresses_.counts.find(address); it != addresses_.counts.end())
        ofAddress = it->second;
    // The name's own count only paces; it never shuts the name out.
    const Count ofName = fail(names_, name, std::numeric_limits<int>::max(), now);
    Failure f;
    f.nameFailures = ofName.failures;
    f.namePaced = ofName.failures > policy_.freeNameFailures;
    f.nameAddresses = addressesOf(name, now);
    f.waitSec = std::max({waitOf(&pair, now), waitOf(&ofAddress, now), paceOf(name, address, &pair, now)});
    return f;
}

void LoginBrake::withdraw(const Pair& pair, const Count& count, int64_t now)
{
    const int counted = stale(count, now) ? 0 : std::min(count.failures, policy_.freePairFailures);
    if (const auto addr = addresses_.counts.find(pair.second); addr != addresses_.counts.end())
        addr->second.failures = std::max(0, addr->second.failures - counted);
}

TryStanding LoginBrake::standing(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    const auto failuresOf = [&](const auto& table, const auto& key) {
        const auto it = table.counts.find(key);
        return it == table.counts.end() || stale(it->second, now) ? 0 : it->second.failures;
    };
    const int pair = failuresOf(pairs_, Pair{name, address});
    const int ofAddress = failuresOf(addresses_, address);
    TryStanding standing;
    standing.failures = pair + ofAddress;
    if (remembered(logins_, Pair{name, address}, now) && pair <= policy_.freePairFailures)
        standing.kind = TryStanding::Kind::Known;
    else if (remembered(loginAddresses_, address, now) && ofAddress < policy_.freeAddressFailures)
        standing.kind = TryStanding::Kind::Colleague;
    else
        standing.kind = standing.failures == 0 ? TryStanding::Kind::Fresh : TryStanding::Kind::Failing;
    return standing;
}

void LoginBrake::succeeded(const std::string& name, const std::string& address)
{
    const int64_t now = Clock::tickMs();
    std::lock_guard lock(mutex_);
    remember(logins_, Pair{name, address}, now);
    remember(loginAddresses_, address, now);
    for (auto it = pairs_.counts.begin(); it != pairs_.counts.end();) {
        // The failures of the name that the address counted were its owner's own mistakes; so
        // were those of names that nobody has, mistyped by the people there.
        if (it->first.second == address && (it->first.first == name || it->second.nobodys)) {
            withdraw(it->first, it->second, now);
            pairs_.bytes -= entryBytes(it->first);
            it = pairs_.counts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace klv::web
