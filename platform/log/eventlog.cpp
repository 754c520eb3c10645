/*
 * Writes rows into the log.db table of the shared data folder, opening the database for each row
 * and turning a writer off after its first failure, and trims old rows. One process-wide writer
 * and its user live in a mutex-guarded function-local static; setProgramEventLog replaces them and
 * writeProgramEventLog writes through them.
 */
#include "platform/log/eventlog.h"

#include "common/clock.h"
#include "platform/store/database.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace klv {

void EventLog::write(std::string_view user, std::string_view text)
{
    if (disabled_)
        return;
    try {
        // The database is opened for each row, so nothing stays open between writes.
        Database db(folder_);
        db.execute(R"(INSERT INTO "log.db" (DT, USR, EVT) VALUES (:dt, :usr, :evt))",
                   {{"dt", Clock::now()}, {"usr", std::string(user)}, {"evt", std::string(text)}});
    } catch (const std::exception& e) {
        disabled_ = true;
        std::fprintf(stderr, "log.db: %s; the event log is off for this run\n", e.what());
    }
}

namespace {

struct ProgramEventLog {
    std::mutex mutex;
    std::unique_ptr<EventLog> log;
    std::string user;
};

ProgramEventLog& programEventLog()
{
    static ProgramEventLog p;
    return p;
}

}  // namespace

void setProgramEventLog(std::string sharedDataPath, std::string user)
{
    ProgramEventLog& p = programEventLog();
    const std::lock_guard lock(p.mutex);
    // An empty path leaves no log, and writeProgramEventLog then returns false.
    p.log = sharedDataPath.empty() ? nullptr : std::make_unique<EventLog>(std::move(sharedDataPath));
    p.user = std::move(user);
}

bool writeProgramEventLog(std::string_view text)
{
    ProgramEventLog& p = programEventLog();
    const std::lock_guard lock(p.mutex);
    if (!p.log || p.log->disabled())
        return false;
    p.log->write(p.user, text);
    // write reports failure only through disabled(), so the result is read after the call.
    return !p.log->disabled();
}

void EventLog::trim(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    if (!db.tableExists(kLogTable))
        return;
    auto edge = [&db](const char* order) -> std::optional<DateTime> {
        // The first and last rows are chosen by rowid (table order), not by DT.
        Statement q = db.prepare(std::string(R"(SELECT DT FROM "log.db" ORDER BY rowid )") + order + " LIMIT 1");
        if (!q.next())
            return std::nullopt;
        return q["DT"].dateTime();
    };
    const auto first = edge("ASC");
    const auto last = edge("DESC");
    if (!first || !last)
        return;
    // Example: first row on day 100, last on day 1101, which is 1001 days apart, so rows before
    // the last row's time minus 86,400,000 seconds are deleted.
    if (last->dayNumber() - first->dayNumber() <= kLogKeepDays)
        return;
    const DateTime cut = last->addSeconds(-int64_t{kLogKeepDays} * 86400);
    db.execute(R"(DELETE FROM "log.db" WHERE DT < :cut)", {{"cut", cut}});
}

}  // namespace klv
