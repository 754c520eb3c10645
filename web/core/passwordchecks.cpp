#include "web/core/passwordchecks.h"

#include "common/clock.h"
#include "web/core/processorturns.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace klv::web {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kCheckLookAgain = std::chrono::milliseconds(50);

double threadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

PasswordChecks::PasswordChecks(PasswordCheckPolicy policy, int processors)
    : policy_(policy),
      rate_(policy.share * (processors > 0 ? processors : processorsAvailable())),
      parallel_(std::max(1, static_cast<int>(std::floor(rate_)))),
      parallelTrusted_(std::max(parallel_, (processors > 0 ? processors : processorsAvailable()) / 2)),
      credit_(policy.burstSec),
      refilledMs_(Clock::tickMs())
{
}

void PasswordChecks::refill()
{
    const int64_t now = Clock::tickMs();
    const double seconds = static_cast<double>(std::max<int64_t>(0, now - refilledMs_)) / 1000;
    refilledMs_ = now;
    credit_ = std::min(policy_.burstSec, credit_ + seconds * rate_);
}

namespace {

// The order of tries: trusted ones first, then by their failures, then the oldest.
std::tuple<int, int> placeOf(const TryStanding& s) { return {static_cast<int>(s.kind), s.failures}; }

}  // namespace

// The waiter that goes first.
std::list<PasswordChecks::Waiter>::iterator PasswordChecks::next()
{
    auto best = waiters_.end();
    for (auto it = waiters_.begin(); it != waiters_.end(); ++it)
        if (!it->turnedBack
            && (best == waiters_.end()
                || std::tuple_cat(placeOf(it->standing), std::tie(it->arrived))
                    < std::tuple_cat(placeOf(best->standing), std::tie(best->arrived))))
            best = it;
    return best;
}

PasswordChecks::Outcome PasswordChecks::run(std::function<TryStanding()> standingNow,
                                            const std::function<void()>& check, const std::function<void()>& wanted)
{
    const TryStanding standing = standingNow();
    std::unique_lock lock(mutex_);
    // A full line of strangers turns back the stranger that stands worst: the newcomer, or one
    // waiting. Trusted tries are not counted in it, nor turned back for it.
    if (!standing.trusted()) {
        int strangers = 0;
        auto worst = waiters_.end();
        for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
            if (it->turnedBack || it->standing.trusted())
                continue;
            ++strangers;
            if (worst == waiters_.end() || placeOf(it->standing) > placeOf(worst->standing)
                || (placeOf(it->standing) == placeOf(worst->standing) && it->arrived > worst->arrived))
                worst = it;
        }
        if (strangers >= policy_.mostWaiting) {
            if (worst == waiters_.end() || placeOf(worst->standing) <= placeOf(standing))
                return Outcome::TurnedBack;
            worst->turnedBack = true;
            changed_.notify_all();
        }
    }
    const auto me = waiters_.insert(waiters_.end(), Waiter{standing, ++arrivals_});
    const auto arrived = SteadyClock::now();
    const auto leave = [&](Outcome outcome) {
        waiters_.erase(me);
        lock.unlock();
        changed_.notify_all();
        return outcome;
    };
    while (true) {
        if (me->turnedBack)
            return leave(Outcome::TurnedBack);
        const auto now = SteadyClock::now();
        refill();
        const bool trusted = me->standing.trusted();
        const double floor = me->standing.kind == TryStanding::Kind::Fresh ? -policy_.overdraftSec : 0;
        const bool paid = trusted || credit_ >= floor;
        if (checking_ < (trusted ? parallelTrusted_ : parallel_) && paid && next() == me)
            break;
        if (now >= arrived + (trusted ? policy_.longestTrustedWait : policy_.longestWait))
            return leave(Outcome::TurnedBack);
        // Until the credit is back, or another check ends, or a while has passed.
        auto wake = now + kCheckLookAgain;
        if (!paid && rate_ > 0)
            wake = std::min(wake,
                            now
                                + std::chrono::duration_cast<SteadyClock::duration>(
                                    std::chrono::duration<double>((floor - credit_) / rate_ + 0.001)));
        changed_.wait_until(lock, wake);
        // Asked without the lock: the client may have gone, and the try may stand otherwise now
        // (a colleague has logged in from its address meanwhile: the office's first morning).
        lock.unlock();
        TryStanding latest;
        try {
            if (wanted)
                wanted();
            latest = standingNow();
        } catch (...) {
            lock.lock();
            leave(Outcome::TurnedBack);
            throw;
        }
        lock.lock();
        me->standing = latest;
    }
    const bool trusted = me->standing.trusted();
    waiters_.erase(me);
    ++checking_;
    lock.unlock();
    changed_.notify_all();
    const double before = threadSeconds();
    const auto settle = [&] {
        const double spent = threadSeconds() - before;
        {
            std::lock_guard relock(mutex_);
            --checking_;
            refill();
            // What the trusted spend is theirs: the strangers' share stays whole.
            if (!trusted)
                credit_ -= spent;
        }
        changed_.notify_all();
    };
    try {
        check();
    } catch (...) {
        settle();
        throw;
    }
    settle();
    return Outcome::Checked;
}

int PasswordChecks::waiting() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiters_.size());
}

double PasswordChecks::credit() const
{
    std::lock_guard lock(mutex_);
    return credit_;
}

}  // namespace klv::web
