#pragma once
// The query workers: a few threads that work off the posted queries one after the other, each
// with table connections of its own, so that the listener keeps answering while calls are
// copied, summed up and ordered. A query runs its steps in order (copy the period's calls,
// summary, detail, workbooks) and keeps its session's status text up to date for the wait page.

#include "web/core/queryjob.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace klv::web {

class Session;
class WebLog;

class QueryRunner {
public:
    QueryRunner(int workers, WebLog& log);
    ~QueryRunner();
    QueryRunner(const QueryRunner&) = delete;
    QueryRunner& operator=(const QueryRunner&) = delete;

    // Queues a query; its session is busy until the query has ended.
    void submit(QueryJob job);
    // Queries queued or running.
    int running() const;
    // Called on a worker thread (or the submitting one) whenever running() changes.
    void setOnChange(std::function<void(int running)> onChange);
    // Waits until no query is queued or running; false when the time ran out first.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Drops the queued queries (they end as failed), stops the running ones at their next step
    // and waits for them; no query is taken afterwards.
    void stop();

private:
    void work();
    void finished();

    WebLog& log_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<QueryJob> queue_;
    std::vector<Session*> working_;  // the sessions whose queries run now
    int running_ = 0;
    bool stopping_ = false;
    std::function<void(int)> onChange_;
    std::vector<std::thread> threads_;
};

// Runs one query to its end on the calling thread (what a worker does with a job).
void runQuery(const QueryJob& job, WebLog& log);

}  // namespace klv::web
