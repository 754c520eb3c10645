#pragma once
// Files priced calls on a thread of its own while the pricing loop prices the next ones: the
// loop hands over batches of calls in the form encodeFiledCall gives, each call a record as
// RecordBytesWriter::text writes it, and the thread writes them in the order given with a
// FiledCallInserter, inside the transaction its caller opened. The connection belongs to the
// thread from construction until finish() or takeBack(); nobody else may use it meanwhile.
// Every batch is kept until the end: the inserter binds the calls' texts where they lie, and a
// caller that cannot go on this way takes the calls back.

#include "calc/filedcallinserter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klv::calc {

class OverlappedFiling {
public:
    OverlappedFiling(Database& db, std::string schema);
    // Stops the thread; the calls it has not written stay unwritten.
    ~OverlappedFiling();
    OverlappedFiling(const OverlappedFiling&) = delete;
    OverlappedFiling& operator=(const OverlappedFiling&) = delete;

    // Hands over a batch. tables: the monthly tables its calls name by number, those of earlier
    // batches first. Throws the thread's error once it has failed.
    void add(std::string batch, const std::vector<std::string>& tables);
    // Waits until every call handed over is written; throws the thread's error.
    void finish();
    // Stops the thread and gives back every batch handed over, in order; throws the thread's
    // error instead if it has failed.
    std::vector<std::string> takeBack();

private:
    struct Batch {
        std::string calls;
        std::vector<std::string> newTables;
    };
    void work();
    void stop() noexcept;

    FiledCallInserter inserter_;
    size_t tablesGiven_ = 0;  // on the caller's side
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    std::deque<Batch> written_;  // the texts the inserter's calls point into
    bool closing_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace klv::calc
