#include "web/core/queryrunner.h"

#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "web/core/processorturns.h"
#include "web/core/querysize.h"
#include "web/core/querysql.h"
#include "web/core/sessions.h"
#include "web/core/weblog.h"
#include "web/core/workbooks.h"
#include "web/core/workroom.h"

#include <filesystem>
#include <optional>
#include <tuple>

namespace klv::web {

namespace {

const std::string kCopyFrame = "***!!!!!!!!!!!!!!!!!!!!!!!***";
const std::string kStepFrame = "!!!!!!!!!!!!!!!!!!!!!!!";
// A statement looks around (its turn at the processors, whether it is still wanted) every so
// many of SQLite's steps, and at the room of its work folder at most this often.
constexpr int kLookEvery = 1000;
constexpr auto kWeighEvery = std::chrono::milliseconds(100);

void setStatus(Session& s, const char* text) { s.statusText = text; }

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

// The bytes the files of a work folder take.
uint64_t folderBytes(const std::string& folder)
{
    uint64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code sizeError;
        if (entry.is_regular_file(sizeError))
            bytes += entry.file_size(sizeError);
    }
    return bytes;
}

// The work of a query that found no room: its folder goes, and with it its room.
void dropWork(Session& s)
{
    std::error_code ec;
    std::filesystem::remove_all(s.workFolder(), ec);
    if (s.workRoom)
        s.workRoom->use(s.id, s.userId, 0);
}

}  // namespace

void runQuery(const QueryJob& job, WebLog& log, ProcessorTurns* turns, const std::atomic<bool>* stopping)
{
    Session& s = *job.session;
    const auto wanted = [&] { return !s.closed && !(stopping && *stopping); };
    std::optional<ProcessorTurns::Turn> turn;
    if (turns)
        turn.emplace(*turns, job.address, std::to_string(s.userId), job.expectedCalls <= kSmallQueryCalls);
    bool noRoom = false;
    auto weighed = std::chrono::steady_clock::now();
    // The work folder's room, counted; false when it has grown beyond what the user may take.
    const auto weigh = [&] {
        if (s.workRoom && !s.workRoom->use(s.id, s.userId, folderBytes(s.workFolder())))
            noRoom = true;
        return !noRoom;
    };
    // True interrupts the statement: its work is not wanted any more, or has no room.
    const auto lookAround = [&] {
        if (turn && !turn->pass(wanted))
            return true;
        if (!wanted())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now - weighed < kWeighEvery)
            return false;
        weighed = now;
        return !weigh();
    };
    // A query ends without its turn: the session's lock it then takes may be held by a page that
    // waits for a turn.
    const auto end = [&](bool ok, std::vector<SummaryRow> summary = {}, int64_t rows = 0) {
        if (turn)
            turn->release();
        endQuery(s, ok, std::move(summary), rows);
    };
    bool copying = true;
    try {
        setStatus(s, "Leválogatás");
        if (turn && !turn->pass(wanted))
            return end(false);
        if (const FsResult made = paths::ensureFolder(s.workFolder()); !made)
            throw std::runtime_error(made.error);
        std::vector<SummaryRow> summary;
        int64_t rows = 0;
        {
            Database db(s.workFolder());
            db.setProgressHandler(kLookEvery, lookAround);
            db.attach(job.datFolder, "dat");
            db.attach(job.siteFolder, "site");
            const std::string callTable = callTableOf(s.id);
            const std::string detailTable = detailTableOf(s.id);
            {
                // A deferred transaction: it writes the session's own store only, and must not
                // take the write locks of the stores it reads (the site's calls and tables, which
                // the import and the other pages write) for as long as the copy lasts.
                Savepoint copy(db, "klv_copy");
                createCallTable(db, callTable);
                loadUnits(db, job);
                const bool trunks = attachedHas(db, "site", "PABX4.DBF");
                for (const std::string& month : job.monthTables) {
                    if (!wanted())
                        return end(false);
                    copyMonth(db, job, callTable, month, trunks);
                }
                copy.release();
            }
            copying = false;
            if (!wanted())
                return end(false);
            setStatus(s, "Összegzés");
            summary = summarize(db, callTable, job.reportType);
            if (!wanted())
                return end(false);
            setStatus(s, "Részletezés");
            {
                Savepoint detail(db, "klv_detail");
                rows = buildDetail(db, job, callTable, detailTable);
                detail.release();
            }
            if (job.wantXls && wanted()) {
                setStatus(s, "Excel tábla készítés");
                try {
                    writeQueryWorkbooks(db, job, summary, detailTable);
                } catch (const std::exception& e) {
                    // The result stands without its workbooks; the page's links then find no file.
                    log.log(kStepFrame + "\r\n" + e.what() + "\r\n" + kStepFrame);
                }
            }
        }
        if (turn)
            turn->release();
        if (!weigh()) {
            dropWork(s);
            log.log("Nincs hely a lekérdezés munkafájljainak: " + s.userName + " (" + job.address + ")");
            return end(false);
        }
        end(true, std::move(summary), rows);
    } catch (const std::exception& e) {
        if (turn)
            turn->release();
        // Its work is no result (the page says the query failed) and may be what filled the disk.
        dropWork(s);
        if (noRoom) {
            log.log("Nincs hely a lekérdezés munkafájljainak: " + s.userName + " (" + job.address + ")");
        } else if (wanted()) {
            const std::string& frame = copying ? kCopyFrame : kStepFrame;
            log.log(frame + "\r\n" + e.what() + "\r\n" + frame);
        }
        end(false);
    }
}

QueryRunner::QueryRunner(int workers, WebLog& log, ProcessorTurns& turns)
    : log_(log), turns_(turns), workers_(std::max(1, workers))
{
    for (int i = 0; i < queriesAtOnce(workers_); ++i)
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
        queue_.push_back({std::move(job), ++arrivals_});
        now = ++running_;
        notify = onChange_;
    }
    wake_.notify_all();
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

std::deque<QueryRunner::Queued>::iterator QueryRunner::nextStart()
{
    const int running = static_cast<int>(working_.size());
    if (running >= queriesAtOnce(workers_))
        return queue_.end();
    // The last free worker, and those beyond the workers, wait for an address and a user (from
    // whichever address) that run none; the last of them for small queries alone.
    const bool newcomersOnly = running >= workers_ - 1;
    const bool smallOnly = running >= 2 * workers_;
    const auto turnOf = [](const std::map<std::string, uint64_t>& turns, const std::string& key) {
        const auto it = turns.find(key);
        return it == turns.end() ? uint64_t{0} : it->second;
    };
    auto best = queue_.end();
    std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> bestRank{};
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        const std::string& address = it->job.address;
        const std::string user = std::to_string(it->job.session->userId);
        if (newcomersOnly && (workingByAddress_.contains(address) || workingByUser_.contains(user)))
            continue;
        if (smallOnly && it->job.expectedCalls > kSmallQueryCalls)
            continue;
        // A user querying from several addresses has had its turn at any of them.
        const uint64_t addressTurn = turnOf(addressTurns_, address);
        const std::tuple<uint64_t, uint64_t, uint64_t, uint64_t> rank{
            std::max(addressTurn, turnOf(anyAddressTurns_, user)), addressTurn,
            turnOf(userTurns_, address + '\n' + user), it->arrived};
        if (best == queue_.end() || rank < bestRank) {
            best = it;
            bestRank = rank;
        }
    }
    return best;
}

void QueryRunner::work()
{
    while (true) {
        QueryJob job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || nextStart() != queue_.end(); });
            if (stopping_)
                return;
            const auto it = nextStart();
            job = std::move(it->job);
            queue_.erase(it);
            working_.push_back(job.session.get());
            ++workingByAddress_[job.address];
            ++workingByUser_[std::to_string(job.session->userId)];
            addressTurns_[job.address] = ++turn_;
            userTurns_[job.address + '\n' + std::to_string(job.session->userId)] = turn_;
            anyAddressTurns_[std::to_string(job.session->userId)] = turn_;
            // The turns of clients that have nothing queued nor running are forgotten.
            if (addressTurns_.size() + userTurns_.size() + anyAddressTurns_.size() > 512) {
                std::erase_if(addressTurns_, [this](const auto& t) { return t.second + 256 < turn_; });
                std::erase_if(userTurns_, [this](const auto& t) { return t.second + 256 < turn_; });
                std::erase_if(anyAddressTurns_, [this](const auto& t) { return t.second + 256 < turn_; });
            }
        }
        runQuery(job, log_, &turns_, &stop_);
        {
            std::lock_guard lock(mutex_);
            std::erase(working_, job.session.get());
            if (--workingByAddress_[job.address] <= 0)
                workingByAddress_.erase(job.address);
            if (const std::string user = std::to_string(job.session->userId); --workingByUser_[user] <= 0)
                workingByUser_.erase(user);
        }
        wake_.notify_all();
        job.session.reset();  // the last holder of an ended session frees it here
        finished();
    }
}

void QueryRunner::stop()
{
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty())
            return;
        stopping_ = true;
        stop_ = true;
        dropped.swap(queue_);
        for (Session* session : working_)
            session->closed = true;
    }
    wake_.notify_all();
    for (Queued& q : dropped) {
        endQuery(*q.job.session, false);
        q.job.session.reset();
        finished();
    }
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

}  // namespace klv::web
