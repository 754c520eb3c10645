#include "web/core/processorturns.h"

#include <sched.h>

#include <algorithm>
#include <tuple>

namespace klv::web {

namespace {

// A waiter looks again this often whether its work is still wanted.
constexpr auto kLookAgain = std::chrono::milliseconds(50);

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

ProcessorTurns::ProcessorTurns(int slots, std::chrono::milliseconds slice)
    : slots_(slots > 0 ? slots : processorsAvailable()), slice_(slice)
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

// The address whose last turn lies furthest back, within it the user whose last turn does, then
// the one that has waited longest.
std::list<ProcessorTurns::Waiter>::const_iterator ProcessorTurns::next() const
{
    const auto turnOf = [](const std::map<std::string, uint64_t>& turns, const std::string& key) {
        const auto it = turns.find(key);
        return it == turns.end() ? uint64_t{0} : it->second;
    };
    const auto rank = [&](const Waiter& w) {
        return std::make_tuple(turnOf(addressTurns_, *w.address), turnOf(userTurns_, userKey(*w.address, *w.user)),
                               w.arrived);
    };
    auto best = waiters_.cbegin();
    for (auto it = waiters_.cbegin(); it != waiters_.cend(); ++it)
        if (rank(*it) < rank(*best))
            best = it;
    return best;
}

// The turns of addresses and users that neither work nor wait are forgotten now and then; they
// start again from the front.
void ProcessorTurns::forgetOldTurns()
{
    if (addressTurns_.size() + userTurns_.size() < 512)
        return;
    const uint64_t recent = turn_ > 256 ? turn_ - 256 : 0;
    std::erase_if(addressTurns_, [&](const auto& t) { return t.second < recent; });
    std::erase_if(userTurns_, [&](const auto& t) { return t.second < recent; });
}

bool ProcessorTurns::take(const std::string& address, const std::string& user, const std::function<bool()>& wanted)
{
    std::unique_lock lock(mutex_);
    const auto me = waiters_.insert(waiters_.end(), Waiter{&address, &user, ++arrivals_});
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
    addressTurns_[address] = ++turn_;
    userTurns_[userKey(address, user)] = turn_;
    forgetOldTurns();
    lock.unlock();
    // Another waiter may come next when a slot is still free.
    changed_.notify_all();
    return true;
}

void ProcessorTurns::giveBack()
{
    {
        std::lock_guard lock(mutex_);
        --working_;
    }
    changed_.notify_all();
}

ProcessorTurns::Turn::Turn(ProcessorTurns& turns, std::string address, std::string user)
    : turns_(turns), address_(std::move(address)), user_(std::move(user))
{
}

ProcessorTurns::Turn::~Turn() { release(); }

void ProcessorTurns::Turn::release()
{
    if (!holding_)
        return;
    holding_ = false;
    turns_.giveBack();
}

bool ProcessorTurns::Turn::pass(const std::function<bool()>& wanted)
{
    if (holding_) {
        if (std::chrono::steady_clock::now() - since_ < turns_.slice_)
            return true;
        {
            std::lock_guard lock(turns_.mutex_);
            if (turns_.waiters_.empty() || turns_.working_ < turns_.slots_) {
                since_ = std::chrono::steady_clock::now();
                return true;
            }
        }
        release();
    }
    if (!turns_.take(address_, user_, wanted))
        return false;
    holding_ = true;
    since_ = std::chrono::steady_clock::now();
    return true;
}

}  // namespace klv::web
