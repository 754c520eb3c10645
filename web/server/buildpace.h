#pragma once
// How many answers are built at once. A build mostly runs on the processor, so builds beyond the
// processors the server may use only queue up in the system's run queue, where a build stopped
// midway holds its request for a whole round of the others' time slices (tens of milliseconds
// with a few dozen builds): requests beyond the processors wait at the gate instead, in turn by
// address, and each then goes through in one piece. A build that waits for something other than
// the processor (a store's lock, its session, the disk) must not hold the others back: while
// requests wait, one more build starts beside those running whenever the server has used less
// than half of its processors since the last look, or when none has started for a while (builds
// that run long).
//
// The worker woken is the one that went to sleep last: a few workers then do the work while it
// comes at this pace, and only their memory stays warm (each thread has its allocator's arena,
// which keeps what it once held).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace klv::web {

// The processors this process may run on now.
int usableProcessors();
// The processor time this process has used, all its threads together.
std::chrono::nanoseconds processorTimeUsed();

class BuildPace {
public:
    using Clock = std::chrono::steady_clock;

    // processors(): those the server may use, asked again every second (they can change while
    // it runs); one more build than them runs at once, at most `most`. used(): the processor
    // time the process has used.
    BuildPace(std::function<int()> processors, int most, Clock::duration stall,
              std::function<std::chrono::nanoseconds()> used = processorTimeUsed)
        : processors_(std::move(processors)), most_(std::max(1, most)), stall_(stall), used_(std::move(used))
    {
    }

    // Called with lock (the one that guards the waiting requests and this pace) held by a worker
    // that wants a request: sleeps until stopping(), or until waiting() and a build may start,
    // and counts the build begun (false: stopping and nothing waits). Whoever changes either
    // condition calls wakeOne() or wakeAll() with the lock held.
    template <class Stopping, class Waiting>
    bool await(std::unique_lock<std::mutex>& lock, Stopping stopping, Waiting waiting)
    {
        thread_local std::condition_variable own;
        while (true) {
            if (stopping() || waiting()) {
                const auto now = Clock::now();
                if (now - lastAsked_ >= std::chrono::seconds(1)) {
                    lastAsked_ = now;
                    processorsNow_ = std::max(1, processors_());
                    limit_ = std::min(most_, processorsNow_ + 1);
                }
                if (stopping() || running_ < limit_ || now - lastStart_ >= stall_ || processorsIdle(now)) {
                    if (!waiting())
                        return false;
                    ++running_;
                    lastStart_ = now;
                    return true;
                }
                // One worker watches for builds that stall; the others sleep until woken.
                if (!watching_) {
                    watching_ = true;
                    sleep(lock, own, std::min(lastStart_ + stall_, lastLook_ + kLook));
                    watching_ = false;
                    continue;
                }
            }
            sleep(lock, own, std::nullopt);
        }
    }
    // A build begun by await has ended (with the lock held).
    void ended() { --running_; }
    // Whether a request just queued should wake a worker (with the lock held): one that may
    // start it, or one that watches.
    bool wantsWorker() const { return running_ < limit_ || !watching_; }
    // Wakes the worker that slept last, or every one (with the lock held).
    void wakeOne()
    {
        if (sleeping_.empty())
            return;
        sleeping_.back()->notify_one();
        sleeping_.pop_back();
    }
    void wakeAll()
    {
        for (std::condition_variable* cv : sleeping_)
            cv->notify_one();
        sleeping_.clear();
    }

private:
    // How often the processor time used is looked at while builds are at their limit.
    static constexpr auto kLook = std::chrono::milliseconds(2);

    // Whether the process used less than half of its processors since the last look, which was
    // at least kLook ago: the running builds wait for something else.
    bool processorsIdle(Clock::time_point now)
    {
        if (now - lastLook_ < kLook)
            return false;
        const std::chrono::nanoseconds used = used_();
        const bool idle =
            lastLook_ != Clock::time_point{} && (used - lastUsed_) * 2 < (now - lastLook_) * processorsNow_;
        lastLook_ = now;
        lastUsed_ = used;
        return idle;
    }

    void sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& own, std::optional<Clock::time_point> until)
    {
        sleeping_.push_back(&own);
        if (until)
            own.wait_until(lock, *until);
        else
            own.wait(lock);
        // Woken by the time or by itself: not asleep any more.
        std::erase(sleeping_, &own);
    }

    const std::function<int()> processors_;
    const int most_;
    const Clock::duration stall_;
    const std::function<std::chrono::nanoseconds()> used_;
    int processorsNow_ = 1;
    int limit_ = 1;
    Clock::time_point lastAsked_{};
    int running_ = 0;
    bool watching_ = false;
    Clock::time_point lastStart_{};
    Clock::time_point lastLook_{};
    std::chrono::nanoseconds lastUsed_{0};
    std::vector<std::condition_variable*> sleeping_;  // the workers asleep, the last to sleep last
};

}  // namespace klv::web
