#include "web/core/processorturns.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace klv::web {

namespace {

// A waiter looks again this often whether its work is still wanted.
constexpr auto kLookAgain = std::chrono::milliseconds(50);
// Small work goes first for this much of a processor.
constexpr double kSmallWorkSeconds = 1.0;

std::string userKey(const std::string& address, const std::string& user) { return address + '\n' + user; }

}  // namespace

int processorsAvailable()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

ProcessorTurns::ProcessorTurns(int slots, std::chrono::milliseconds slice, std::chrono::milliseconds halfLife)
    : slots_(slots > 0 ? slots : processorsAvailable()), slice_(slice), halfLife_(std::max(halfLife, slice))
{
}

int ProcessorTurns::working() const
{
    std::lock_guard lock(mutex_);
    return working_;
}

int ProcessorTurns::waiting() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiters_.size());
}

double ProcessorTurns::decayed(const Use& use, Clock::time_point now) const
{
    const double ago = std::chrono::duration<double>(now - use.at).count();
    return use.seconds * std::exp2(-ago / std::chrono::duration<double>(halfLife_).count());
}

double ProcessorTurns::useOf(const std::map<std::string, Use>& uses, const std::string& key,
                             Clock::time_point now) const
{
    const auto it = uses.find(key);
    return it == uses.end() ? 0.0 : decayed(it->second, now);
}

double ProcessorTurns::usedBy(const std::string& address, const std::string& user) const
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    return user.empty() ? useOf(addressUses_, address, now) : useOf(anyAddressUses_, user, now);
}

// Small work first; then the work with the least claim: what it used itself and what the work
// of its address or user (from whichever address) that goes on now used; then the address that
// used less lately, within it the user, then the one that has waited longest.
std::list<ProcessorTurns::Waiter>::const_iterator ProcessorTurns::next() const
{
    const auto now = Clock::now();
    // A user working from several addresses has used what it used at all of them; work without
    // a user is counted by its address alone.
    // What the work of an address, and of a user, that goes on now has used.
    const auto going = [&](const Turn& w) {
        double address = 0, user = 0;
        for (const Turn* t : live_) {
            const double used = decayed(t->own_, now);
            if (t->address_ == w.address_)
                address += used;
            if (!w.user_.empty() && t->user_ == w.user_)
                user += used;
        }
        return std::max(address, user);
    };
    const auto rank = [&](const Waiter& waiter) {
        const Turn& w = *waiter.work;
        return std::make_tuple(w.small_ && w.spent_ < kSmallWorkSeconds ? 0 : 1, decayed(w.own_, now) + going(w),
                               useOf(addressUses_, w.address_, now),
                               useOf(userUses_, userKey(w.address_, w.user_), now), waiter.arrived);
    };
    auto best = waiters_.cbegin();
    auto bestRank = rank(*best);
    for (auto it = std::next(waiters_.cbegin()); it != waiters_.cend(); ++it)
        if (const auto r = rank(*it); r < bestRank) {
            best = it;
            bestRank = r;
        }
    return best;
}

// What has faded to nothing is forgotten now and then.
void ProcessorTurns::forgetOldUses(Clock::time_point now)
{
    if (addressUses_.size() + userUses_.size() + anyAddressUses_.size() < 512)
        return;
    for (auto* uses : {&addressUses_, &userUses_, &anyAddressUses_})
        std::erase_if(*uses, [&](const auto& u) { return decayed(u.second, now) < 1e-3; });
}

void ProcessorTurns::charge(Turn& work, Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - work.since_).count();
    work.own_.seconds = decayed(work.own_, now) + seconds;
    work.own_.at = now;
    work.spent_ += seconds;
    const auto add = [&](std::map<std::string, Use>& uses, const std::string& key) {
        Use& u = uses[key];
        u.seconds = useOf(uses, key, now) + seconds;
        u.at = now;
    };
    add(addressUses_, work.address_);
    add(userUses_, userKey(work.address_, work.user_));
    if (!work.user_.empty())
        add(anyAddressUses_, work.user_);
    forgetOldUses(now);
}

bool ProcessorTurns::take(const Turn& work, const std::function<bool()>& wanted)
{
    std::unique_lock lock(mutex_);
    const auto me = waiters_.insert(waiters_.end(), Waiter{&work, ++arrivals_});
    const auto leave = [&] {
        waiters_.erase(me);
        lock.unlock();
        changed_.notify_all();
    };
    while (!(working_ < slots_ && next() == me)) {
        changed_.wait_for(lock, kLookAgain);
        if (working_ < slots_ && next() == me)
            break;
        if (!wanted)
            continue;
        // Asked without the lock: it may look at sockets, or throw to stop the work.
        lock.unlock();
        bool still = false;
        try {
            still = wanted();
        } catch (...) {
            lock.lock();
            leave();
            throw;
        }
        lock.lock();
        if (!still) {
            leave();
            return false;
        }
    }
    waiters_.erase(me);
    ++working_;
    lock.unlock();
    // Another waiter may come next when a slot is still free.
    changed_.notify_all();
    return true;
}

void ProcessorTurns::giveBack(Turn& work)
{
    {
        std::lock_guard lock(mutex_);
        charge(work, Clock::now());
        --working_;
    }
    changed_.notify_all();
}

ProcessorTurns::Turn::Turn(ProcessorTurns& turns, std::string address, std::string user, bool small)
    : turns_(turns), address_(std::move(address)), user_(std::move(user)), small_(small)
{
    std::lock_guard lock(turns_.mutex_);
    turns_.live_.push_back(this);
}

ProcessorTurns::Turn::~Turn()
{
    release();
    std::lock_guard lock(turns_.mutex_);
    std::erase(turns_.live_, this);
}

void ProcessorTurns::Turn::release()
{
    if (!holding_)
        return;
    holding_ = false;
    turns_.giveBack(*this);
}

bool ProcessorTurns::Turn::pass(const std::function<bool()>& wanted)
{
    if (holding_) {
        const auto now = std::chrono::steady_clock::now();
        if (now - since_ < turns_.slice_)
            return true;
        {
            std::lock_guard lock(turns_.mutex_);
            if (turns_.waiters_.empty() || turns_.working_ < turns_.slots_) {
                // Alone: it goes on, what it used counted.
                turns_.charge(*this, now);
                since_ = now;
                return true;
            }
        }
        release();
    }
    if (!turns_.take(*this, wanted))
        return false;
    holding_ = true;
    since_ = std::chrono::steady_clock::now();
    return true;
}

}  // namespace klv::web
