#pragma once
// The query workers: a few threads that work off the posted queries, each with table
// connections of its own, so that the listener keeps answering while calls are copied, summed
// up and ordered. A query runs its steps in order (copy the period's calls, summary, detail,
// workbooks) and keeps its session's status text up to date for the wait page.
//
// Queries take turns by client address, and within an address by user: the next query to start
// is that of the address (and user, from whichever address) whose last query started furthest
// back. Of the workers, the last is kept for an address and a user that run none; and beyond
// them as many more queries may run, each of an address and a user that run none, so that a
// newcomer's query starts at once however many others' big queries hold the workers, and as many
// again of newcomers' small queries alone. While they
// run, their statements take the processors by turns (processorturns.h), which give small work
// of whoever has used little the processor first, and what their work folders take on the disk
// is counted and bounded (workroom.h): a query that finds no room there ends as failed.

#include "web/core/queryjob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace klv::web {

class ProcessorTurns;
class Session;
class WebLog;

// The queries that may run at once with `workers` workers: the workers, as many for newcomers,
// and as many again for newcomers' small queries (querysize.h) alone, so that a small query
// starts however many users' big queries run.
inline int queriesAtOnce(int workers) { return 3 * std::max(1, workers); }

class QueryRunner {
public:
    QueryRunner(int workers, WebLog& log, ProcessorTurns& turns);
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
    struct Queued {
        QueryJob job;
        uint64_t arrived = 0;
    };
    void work();
    void finished();
    // The queued query that starts next, by the turns; none may start when queue_.end().
    std::deque<Queued>::iterator nextStart();

    WebLog& log_;
    ProcessorTurns& turns_;
    const int workers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Queued> queue_;
    uint64_t arrivals_ = 0;
    std::vector<Session*> working_;  // the sessions whose queries run now
    std::map<std::string, int> workingByAddress_;
    std::map<std::string, int> workingByUser_;
    // When each address, each user of an address, and each user from whichever address last had
    // a query started.
    std::map<std::string, uint64_t> addressTurns_;
    std::map<std::string, uint64_t> userTurns_;
    std::map<std::string, uint64_t> anyAddressTurns_;
    uint64_t turn_ = 0;
    int running_ = 0;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};
    std::function<void(int)> onChange_;
    std::vector<std::thread> threads_;
};

// Runs one query to its end on the calling thread (what a worker does with a job). Its
// statements take turns at the processors when turns are given; stopping ends it at its next
// step.
void runQuery(const QueryJob& job, WebLog& log, ProcessorTurns* turns = nullptr,
              const std::atomic<bool>* stopping = nullptr);

}  // namespace klv::web
