#pragma once
// Items made ahead of the loop that uses them, on a thread of their own, in batches: for loops
// whose every step needs an item that takes a good part of the step's time to make.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace klv::calc {

template <class T>
class ReadAhead {
public:
    // make(item) makes the next item into item, whose memory is used again; false when there is
    // none left. It runs on the thread only, one item after the other.
    explicit ReadAhead(std::function<bool(T&)> make) : make_(std::move(make)), thread_([this] { run(); }) {}

    ~ReadAhead()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next item, valid until the next call; null after the last. Throws what make threw.
    const T* next()
    {
        if (at_ == current_.size()) {
            std::unique_lock lock(mutex_);
            if (!current_.empty())
                free_.push_back(std::move(current_));
            current_.clear();
            at_ = 0;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !ready_.empty() || done_; });
            if (ready_.empty()) {
                if (error_)
                    std::rethrow_exception(error_);
                return nullptr;
            }
            current_ = std::move(ready_.front());
            ready_.pop_front();
            changed_.notify_all();
            at_ = 0;
        }
        return &current_[at_++];
    }

private:
    static constexpr size_t kBatchItems = 512;
    static constexpr size_t kBatchesAhead = 4;

    void run()
    {
        try {
            for (bool more = true; more;) {
                std::vector<T> batch;
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return stop_ || ready_.size() < kBatchesAhead; });
                    if (stop_)
                        break;
                    if (!free_.empty()) {
                        batch = std::move(free_.back());
                        free_.pop_back();
                    }
                }
                batch.resize(kBatchItems);
                size_t made = 0;
                while (made < kBatchItems && (more = make_(batch[made])))
                    ++made;
                batch.resize(made);
                if (made == 0)
                    break;
                {
                    std::lock_guard lock(mutex_);
                    ready_.push_back(std::move(batch));
                }
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
    }

    std::function<bool(T&)> make_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<T>> ready_;
    std::vector<std::vector<T>> free_;
    bool stop_ = false, done_ = false;
    std::exception_ptr error_;
    std::vector<T> current_;  // the batch the loop reads
    size_t at_ = 0;
    std::thread thread_;  // last: starts once the rest is there
};

}  // namespace klv::calc
