#pragma once
// Long work takes the processors by turns: a query's statements and the build of a long page
// run at most as many at once as the process has processors, each for a slice of time while
// others wait, and the next turn goes to the client address whose last turn lies furthest back
// (and within an address, to the user whose turn does). So one client with many queries or many
// long pages at once gets a share of the processors, not all of them, and another address's
// small query runs beside them at its own pace. Work that never asks for a turn (a short page)
// is not held back.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>

namespace klv::web {

class ProcessorTurns {
public:
    // slots: work at once (0: the processors this process may run on).
    explicit ProcessorTurns(int slots = 0, std::chrono::milliseconds slice = std::chrono::milliseconds(50));
    ProcessorTurns(const ProcessorTurns&) = delete;
    ProcessorTurns& operator=(const ProcessorTurns&) = delete;

    int slotCount() const { return slots_; }
    // Work holding a turn, and work waiting for one.
    int working() const;
    int waiting() const;

    // The turns of one piece of work of an address and a user; it gives back its turn when it
    // ends.
    class Turn {
    public:
        Turn(ProcessorTurns& turns, std::string address, std::string user);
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
        ProcessorTurns& turns_;
        const std::string address_;
        const std::string user_;
        bool holding_ = false;
        std::chrono::steady_clock::time_point since_;
    };

private:
    struct Waiter {
        const std::string* address;
        const std::string* user;
        uint64_t arrived;
    };
    // Waits for a turn; false when wanted() said no first.
    bool take(const std::string& address, const std::string& user, const std::function<bool()>& wanted);
    void giveBack();
    // The waiter whose turn comes next.
    std::list<Waiter>::const_iterator next() const;
    void forgetOldTurns();

    const int slots_;
    const std::chrono::milliseconds slice_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int working_ = 0;
    std::list<Waiter> waiters_;
    uint64_t arrivals_ = 0;
    uint64_t turn_ = 0;
    // When each address, and each user of an address, last got a turn.
    std::map<std::string, uint64_t> addressTurns_;
    std::map<std::string, uint64_t> userTurns_;
};

// The processors this process may run on.
int processorsAvailable();

}  // namespace klv::web
