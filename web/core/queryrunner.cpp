#include "web/core/queryrunner.h"

#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "web/core/querysql.h"
#include "web/core/sessions.h"
#include "web/core/weblog.h"
#include "web/core/workbooks.h"

namespace klv::web {

namespace {

const std::string kCopyFrame = "***!!!!!!!!!!!!!!!!!!!!!!!***";
const std::string kStepFrame = "!!!!!!!!!!!!!!!!!!!!!!!";

void setStatus(Session& s, const char* text)
{
    std::lock_guard lock(s.mutex);
    s.query.statusText = text;
}

void endQuery(Session& s, bool ok, std::vector<SummaryRow> summary = {}, int64_t rows = 0)
{
    {
        std::lock_guard lock(s.mutex);
        s.query.resultOpen = ok;
        s.query.failed = !ok;
        s.query.summary = std::move(summary);
        s.query.rows = rows;
    }
    s.busy = false;
}

}  // namespace

void runQuery(const QueryJob& job, WebLog& log)
{
    Session& s = *job.session;
    bool copying = true;
    try {
        setStatus(s, "Leválogatás");
        if (const FsResult made = paths::ensureFolder(s.workFolder()); !made)
            throw std::runtime_error(made.error);
        Database db(s.workFolder());
        db.attach(job.datFolder, "dat");
        db.attach(job.siteFolder, "site");
        const std::string callTable = callTableOf(s.id);
        const std::string detailTable = detailTableOf(s.id);
        {
            Transaction tx(db);
            createCallTable(db, callTable);
            loadUnits(db, job);
            const bool trunks = attachedHas(db, "site", "PABX4.DBF");
            for (const std::string& month : job.monthTables) {
                if (s.closed)
                    return endQuery(s, false);
                copyMonth(db, job, callTable, month, trunks);
            }
            tx.commit();
        }
        copying = false;
        if (s.closed)
            return endQuery(s, false);
        setStatus(s, "Összegzés");
        std::vector<SummaryRow> summary = summarize(db, callTable, job.reportType);
        if (s.closed)
            return endQuery(s, false);
        setStatus(s, "Részletezés");
        int64_t rows = 0;
        {
            Transaction tx(db);
            rows = buildDetail(db, job, callTable, detailTable);
            tx.commit();
        }
        if (job.wantXls && !s.closed) {
            setStatus(s, "Excel tábla készítés");
            try {
                writeQueryWorkbooks(db, job, summary, detailTable);
            } catch (const std::exception& e) {
                // The result stands without its workbooks; the page's links then find no file.
                log.log(kStepFrame + "\r\n" + e.what() + "\r\n" + kStepFrame);
            }
        }
        endQuery(s, true, std::move(summary), rows);
    } catch (const std::exception& e) {
        const std::string& frame = copying ? kCopyFrame : kStepFrame;
        log.log(frame + "\r\n" + e.what() + "\r\n" + frame);
        endQuery(s, false);
    }
}

QueryRunner::QueryRunner(int workers, WebLog& log) : log_(log)
{
    for (int i = 0; i < std::max(1, workers); ++i)
        threads_.emplace_back([this] { work(); });
}

QueryRunner::~QueryRunner() { stop(); }

void QueryRunner::submit(QueryJob job)
{
    std::function<void(int)> notify;
    int now = 0;
    {
        std::lock_guard lock(mutex_);
        job.session->busy = true;
        if (stopping_) {
            endQuery(*job.session, false);
            return;
        }
        queue_.push_back(std::move(job));
        now = ++running_;
        notify = onChange_;
    }
    wake_.notify_one();
    if (notify)
        notify(now);
}

int QueryRunner::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

void QueryRunner::setOnChange(std::function<void(int)> onChange)
{
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

bool QueryRunner::waitIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void QueryRunner::finished()
{
    std::function<void(int)> notify;
    int now = 0;
    {
        std::lock_guard lock(mutex_);
        now = --running_;
        notify = onChange_;
    }
    idle_.notify_all();
    if (notify)
        notify(now);
}

void QueryRunner::work()
{
    while (true) {
        QueryJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            working_.push_back(job.session.get());
        }
        runQuery(job, log_);
        {
            std::lock_guard lock(mutex_);
            std::erase(working_, job.session.get());
        }
        job.session.reset();  // the last holder of an ended session frees it here
        finished();
    }
}

void QueryRunner::stop()
{
    std::deque<QueryJob> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
        dropped.swap(queue_);
        for (Session* session : working_)
            session->closed = true;
    }
    wake_.notify_all();
    for (QueryJob& job : dropped) {
        endQuery(*job.session, false);
        job.session.reset();
        finished();
    }
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

}  // namespace klv::web
