#pragma once
// Password checks take a bounded share of the processors. A check of a stored password digest is
// slow on purpose (a tenth of a second of a processor), so that guessing is slow; but tries from
// many addresses, none of which the login brake holds back, would otherwise keep every processor
// busy checking them, and the pages and logins of everybody else would crawl. So the checks run
// a few at a time, and the processor time that tries of strangers spend is paid from a credit
// that grows at their share of the processors (with a small store for a burst, an office arriving
// in the morning): while it is spent, such a check waits. Tries of the people who log in there
// lately (the name from that address, or a colleague from it, loginbrake.h) are trusted: they go
// first, pay nothing from the credit, are never turned back for a full line and wait longer
// before they are, so that an office logs in however many strangers try; they are bounded only by
// how many run at once. Among
// the others the next check is the one with the fewest recent failures of its name there and of
// its address, the oldest first among equals, and a try without any such failures may overdraw
// the credit a little, so that it need not wait for it to grow back; the long-run share stays the
// same. A few strangers may wait, and beyond them, or after waiting too long, a try is turned back
// unchecked.

#include "web/core/loginbrake.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

namespace klv::web {

struct PasswordCheckPolicy {
    double share = 0.25;        // of the processors the process may run on
    double burstSec = 5.0;      // processor seconds that may be spent at once after a quiet while (an office)
    double overdraftSec = 0.5;  // how far a try without failures may overdraw the credit
    int mostWaiting = 32;
    std::chrono::milliseconds longestWait{10000};
    // A trusted try waits only behind the logins of those who log in there (an office arriving at
    // once), never behind strangers: it waits longer rather than be turned back.
    std::chrono::milliseconds longestTrustedWait{30000};
};

class PasswordChecks {
public:
    explicit PasswordChecks(PasswordCheckPolicy policy = {}, int processors = 0);

    enum class Outcome { Checked, TurnedBack };
    // Runs check() on the calling thread when its turn comes. standing: where the try stands
    // now (its recent failures and logins), which decides its place; asked again as it waits. While
    // it waits it asks wanted() now and then, which may throw to stop the wait (the client has
    // gone).
    Outcome run(std::function<TryStanding()> standing, const std::function<void()>& check,
                const std::function<void()>& wanted = {});
    Outcome run(const TryStanding& standing, const std::function<void()>& check,
                const std::function<void()>& wanted = {})
    {
        return run([standing] { return standing; }, check, wanted);
    }

    int waiting() const;
    // The processor seconds the checks may spend now.
    double credit() const;

private:
    struct Waiter {
        TryStanding standing;
        uint64_t arrived;
        bool turnedBack = false;
    };
    void refill();
    std::list<Waiter>::iterator next();

    const PasswordCheckPolicy policy_;
    const double rate_;          // processor seconds of credit a second
    const int parallel_;         // checks of strangers at once
    const int parallelTrusted_;  // checks at once while the next is trusted
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Waiter> waiters_;
    uint64_t arrivals_ = 0;
    int checking_ = 0;
    double credit_;
    int64_t refilledMs_;  // of the system's clock, which tests can move
};

}  // namespace klv::web
