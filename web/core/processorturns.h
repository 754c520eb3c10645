#pragma once
// Long work takes the processors by turns: a query's statements and the build of a long page
// run at most as many at once as the process has processors, each for a slice of time while
// others wait, and the next turn goes to the work that has the least claim on them: what the
// work itself has used, and what the work of its address or of its user (from whichever address,
// the more of the two) that goes on now has used, each counted with a half-life of a few seconds
// (among equals, the address that used less lately, within it the user). So a piece of work that
// has just begun runs nearly as fast as alone beside any number of big ones, which have used
// much each, whatever its user did before; and one client with many queries or many long pages at
// once gets a share of the processors, not all of them, however many sessions and addresses it
// works from. Work that waits uses nothing, so its claim fades and it is never starved. Work known
// to be small before it starts (a query of few calls) goes before all the others for its first
// second of a processor, so that it is answered at once however the others' claims stand. Work
// that never asks for a turn (a short page) is not held back.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace klv::web {

class ProcessorTurns {
    using Clock = std::chrono::steady_clock;
    // What was used, as it was at a time; it halves every halfLife since.
    struct Use {
        double seconds = 0;
        Clock::time_point at;
    };

public:
    // slots: work at once (0: the processors this process may run on). halfLife: how fast what
    // was used is forgotten.
    explicit ProcessorTurns(int slots = 0, std::chrono::milliseconds slice = std::chrono::milliseconds(50),
                            std::chrono::milliseconds halfLife = std::chrono::milliseconds(4000));
    ProcessorTurns(const ProcessorTurns&) = delete;
    ProcessorTurns& operator=(const ProcessorTurns&) = delete;

    int slotCount() const { return slots_; }
    // Work holding a turn, and work waiting for one.
    int working() const;
    int waiting() const;
    // The processor seconds an address, or a user from whichever address, has used lately.
    double usedBy(const std::string& address, const std::string& user = {}) const;

    // The turns of one piece of work of an address and a user; it gives back its turn when it
    // ends.
    class Turn {
    public:
        // small: work expected to be small, which goes before the others while it has used less
        // than a second of a processor (one that is not small after all then takes its turns as
        // the others do).
        Turn(ProcessorTurns& turns, std::string address, std::string user, bool small = false);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // Called often as the work goes on: takes a turn when it holds none, and after its slice,
        // while others wait, gives the processor to them and waits for its next turn. While it
        // waits it asks wanted() now and then; false when the work is no longer wanted (it then
        // holds no turn).
        bool pass(const std::function<bool()>& wanted);
        // Gives back the turn it holds, if any (work that waits for something else).
        void release();
        bool holding() const { return holding_; }

    private:
        friend class ProcessorTurns;
        ProcessorTurns& turns_;
        const std::string address_;
        const std::string user_;
        const bool small_;
        bool holding_ = false;
        Clock::time_point since_;
        Use own_;           // what this piece of work used lately
        double spent_ = 0;  // and all it used
    };

private:
    struct Waiter {
        const Turn* work;
        uint64_t arrived;
    };
    // Waits for a turn; false when wanted() said no first.
    bool take(const Turn& work, const std::function<bool()>& wanted);
    // A turn held since `since` ends or goes on: what it used is counted, for the work itself,
    // its address and its user.
    void charge(Turn& work, Clock::time_point now);
    void giveBack(Turn& work);
    double decayed(const Use& use, Clock::time_point now) const;
    double useOf(const std::map<std::string, Use>& uses, const std::string& key, Clock::time_point now) const;
    // The waiter whose turn comes next.
    std::list<Waiter>::const_iterator next() const;
    void forgetOldUses(Clock::time_point now);

    const int slots_;
    const std::chrono::milliseconds slice_;
    const std::chrono::milliseconds halfLife_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int working_ = 0;
    std::list<Waiter> waiters_;
    uint64_t arrivals_ = 0;
    // The work that holds or may ask for a turn.
    std::vector<const Turn*> live_;
    // What each address, each user of an address, and each user from whichever address used.
    std::map<std::string, Use> addressUses_;
    std::map<std::string, Use> userUses_;
    std::map<std::string, Use> anyAddressUses_;
};

// The processors this process may run on.
int processorsAvailable();

}  // namespace klv::web
