/*
 * The pricing loop queues batches under the mutex and the worker thread takes them in order.
 * Before writing a batch, the worker registers its new tables with the inserter and moves the
 * batch into written_, so the texts it binds stay alive. finish drains the queue and flushes; stop
 * abandons it. Any error of the worker is kept in error_ and rethrown by add, finish or takeBack.
 */
#include "calc/overlappedfiling.h"

#include "calc/recordchunks.h"

namespace klv::calc {

OverlappedFiling::OverlappedFiling(Database& db, std::string schema)
    : inserter_(db, std::move(schema), {}), thread_([this] { work(); })
{
}

OverlappedFiling::~OverlappedFiling()
{
    stop();
}

void OverlappedFiling::stop() noexcept
{
    // Already joined by finish or an earlier stop: nothing to do, so the destructor may follow
    // either.
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void OverlappedFiling::add(std::string batch, const std::vector<std::string>& tables)
{
    Batch b{std::move(batch), {}};
    // Only the tables beyond those handed over before are sent; tablesGiven_ is touched by the
    // caller alone, outside the lock.
    if (tables.size() > tablesGiven_)
        b.newTables.assign(tables.begin() + static_cast<std::ptrdiff_t>(tablesGiven_), tables.end());
    {
        std::lock_guard lock(mutex_);
        if (error_)
            std::rethrow_exception(error_);
        queue_.push_back(std::move(b));
    }
    tablesGiven_ = tables.size();
    wake_.notify_one();
}

void OverlappedFiling::finish()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // The thread has been joined, so error_ is read without the lock.
    if (error_)
        std::rethrow_exception(error_);
}

std::vector<std::string> OverlappedFiling::takeBack()
{
    stop();
    if (error_)
        std::rethrow_exception(error_);
    std::vector<std::string> out;
    // Written batches come before the queued ones, so the batches return in the order given.
    out.reserve(written_.size() + queue_.size());
    for (Batch& b : written_)
        out.push_back(std::move(b.calls));
    for (Batch& b : queue_)
        out.push_back(std::move(b.calls));
    written_.clear();
    queue_.clear();
    return out;
}

void OverlappedFiling::work()
{
    try {
        FiledCallView call;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || closing_ || !queue_.empty(); });
                // Stopping wins over a non-empty queue and skips the flush.
                if (stopping_)
                    return;
                if (queue_.empty())
                    break;  // closing, and every batch written
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            for (std::string& table : batch.newTables)
                inserter_.addTable(std::move(table));
            // Kept before it is written: its texts are bound where they lie until the end.
            std::string_view calls;
            {
                std::lock_guard lock(mutex_);
                written_.push_back(std::move(batch));
                // A deque's push_back leaves earlier elements in place, so views into earlier
                // batches stay valid.
                calls = written_.back().calls;
            }
            walkRecords(calls, [&](std::string_view record) { inserter_.add(decodeFiledCall(record, call), call); });
        }
        // Reached only when closing with an empty queue.
        inserter_.flush();
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Any error ends the thread; the caller's next add, finish or takeBack rethrows it.
        error_ = std::current_exception();
    }
}

}  // namespace klv::calc
