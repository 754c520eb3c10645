#include "batch/core/jobrunner.h"

#include "batch/core/batchstate.h"
#include "batch/core/batchtexts.h"
#include "batch/core/jobschedule.h"
#include "batch/core/mailreports.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/lists/runlists.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"

#include <set>
#include <utility>

namespace klv::batch {

JobRunner::JobRunner(std::string sharedDataPath, const BatchLog& log, BatchView& view, Outbox& outbox, Steps steps)
    : shared_(std::move(sharedDataPath)),
      log_(log),
      view_(view),
      outbox_(outbox),
      steps_(std::move(steps)),
      collection_(shared_, log_, steps_.keepAlive),
      details_(shared_, log_, steps_.exporter, steps_.keepAlive),
      installation_(installationName(steps_.statePath))
{
}

namespace {
// Periods counted at most for a job behind: far more than a run makes up.
constexpr int kMostPeriodsCounted = 1000000;
constexpr std::string_view kJobGroup = "job-";

// "yyyymmddhhmmss".
std::string compact(const DateTime& when)
{
    std::string text;
    for (const char c : when.toIso())
        if (c >= '0' && c <= '9')
            text += c;
    return text;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}
}  // namespace

void JobRunner::tell(const std::string& text) const
{
    log_.BatLog(text);
    if (steps_.logEvent)
        steps_.logEvent(text);
}

bool JobRunner::storeSchedule(Database& shared, const BatchJob& before, const BatchJob& after)
{
    return shared.execute(R"(UPDATE "BATMAIN.DB" SET "STATUS" = 0, "DTS" = :dts, "DTE" = :dte, "START" = :start
                             WHERE "ID" = :id AND "DTS" = :olddts AND "START" = :oldstart)",
                          {{"dts", after.dts},
                           {"dte", after.dte},
                           {"start", after.start},
                           {"id", before.id},
                           {"olddts", before.dts},
                           {"oldstart", before.start}})
        > 0;
}

void JobRunner::bringBackJobsFromAhead(Database& shared, const JobClock& clock)
{
    if (steps_.statePath.empty())
        return;
    for (BatchJob job : readJobs(shared)) {
        const std::optional<DateTime> lastRun = readJobLastRun(steps_.statePath, job.id);
        if (!lastRun || !job.closed)
            continue;
        const BatchJob before = job;
        if (!bringBackFromAhead(job, *lastRun, clock) || !storeSchedule(shared, before, job))
            continue;
        tell("A(z) " + std::to_string(job.id) + ". feladat utolsó futása (" + DateTimeToStr(*lastRun)
             + ") későbbi az óra szerinti mostnál: a feladat most esedékes, a(z) " + DateTimeToStr(job.dts) + " - "
             + DateTimeToStr(job.dte) + " időszakkal.");
        try {
            forgetJobLastRun(steps_.statePath, job.id);
        } catch (const std::exception& e) {
            log_.logError(e.what());
        }
    }
}

void JobRunner::leaveOlderPeriods(Database& shared, BatchJob& job, const JobClock& clock)
{
    const int behind = duePeriods(job, clock, kMostPeriodsCounted);
    if (behind <= kMostMadeUpPeriods)
        return;
    BatchJob moved = job;
    DateTime lastLeftEnd = job.dte;
    for (int left = 0; left < behind - kMostMadeUpPeriods; ++left) {
        lastLeftEnd = moved.dte;
        rollForward(moved);
    }
    if (!storeSchedule(shared, job, moved))
        return;
    tell("A(z) " + std::to_string(job.id) + ". feladat " + std::to_string(behind - kMostMadeUpPeriods)
         + " régebbi időszaka kimaradt (" + DateTimeToStr(job.dts) + " - " + DateTimeToStr(lastLeftEnd)
         + "): legfeljebb az utolsó " + std::to_string(kMostMadeUpPeriods) + " időszak pótolható.");
    job.dts = moved.dts;
    job.dte = moved.dte;
    job.start = moved.start;
    job.madeUpFor = madeUpDay(job, clock);
}

void JobRunner::RunJobs(const JobClock& clock)
{
    {
        Database shared(shared_);
        bringBackJobsFromAhead(shared, clock);
    }
    // A job behind by several periods runs each of them in this cycle: a scheduler that starts the
    // program less often than the job is due would otherwise see it fall further behind with each
    // run. A run that failed waits for the next cycle, and a period runs once per cycle.
    std::set<int> failed;
    std::set<std::pair<int, std::string>> ran;
    for (bool first = true;; first = false) {
        std::vector<BatchJob> due;
        {
            Database shared(shared_);
            // After the first round only a job whose next period is due moves on: the others
            // move on in a later cycle, as they always did.
            RollJobsForward(
                shared, clock, [this] { view_.setTrayHint(kHintListing); }, !first);
            due = dueJobs(shared, clock);
            if (first)
                for (BatchJob& job : due)
                    leaveOlderPeriods(shared, job, clock);
        }
        std::erase_if(due, [&](const BatchJob& job) {
            return failed.count(job.id) > 0 || ran.count({job.id, job.dts.toIso()}) > 0;
        });
        if (due.empty())
            return;
        for (BatchJob& job : due) {
            const int id = job.id;
            ran.insert({id, job.dts.toIso()});
            if (!RunJob(std::move(job)))
                failed.insert(id);
        }
    }
}

bool JobRunner::RunJob(BatchJob job)
{
    view_.setWorkingLook();
    view_.setTrayHint(kHintProcessing);
    view_.setStatus(kStatusProcessing);
    if (job.madeUpFor)
        log_.BatLog("A(z) " + std::to_string(job.id) + ". feladat pótolt futása: " + DateToStr(*job.madeUpFor)
                    + " napján volt esedékes.");
    try {
        collection_.CollectCalls(job);
        if (steps_.siteWorked)
            steps_.siteWorked(job.siteFolder);
        if (job.listKind() != JobListKind::DetailOnly) {
            if (!steps_.cumulation)
                throw std::runtime_error("A göngyölt lista nem készíthető el.");
            steps_.cumulation(job);
        }
    } catch (const std::exception& e) {
        // The job stays open and runs again in a later cycle.
        log_.logError(e.what());
        return false;
    }

    DetailResult result;
    const std::string group = mailGroup(job);
    // The saved lists of the run are recorded as they take their place: a run that does not end
    // is taken back, so that its rerun does not list the period twice.
    std::optional<lists::RunLists> placed;
    try {
        if (job.exportType == 0) {
            const std::string lst = lists::listFolder(job.siteFolder);
            takeBackUnfinishedRuns(lst, job);
            placed.emplace(lst, group);
        }
        result = details_.Reszletezes(job, placed ? &*placed : nullptr);
        if (!result.exportedFiles.empty())
            QueueJobMail(outbox_, group, shared_, job, result.exportedFiles, log_);
    } catch (const std::exception& e) {
        // A job whose lists or mail failed is neither mailed nor done: it runs again in a later cycle.
        outbox_.discard(group);
        log_.logError(std::string("Hiba a részletezés közben !!! ") + e.what(), true);
        takeBack(placed);
        return false;
    }
    try {
        // Another installation that runs the period after this one was cut short names itself
        // here, and what this one staged is then not mailed at its next start.
        if (!steps_.sharedStatePath.empty())
            writeJobPeriodRunner(steps_.sharedStatePath, job.id, compact(job.dts), installation_);
        markDone(job.id, result.producedFiles);
    } catch (const std::exception& e) {
        // Not done: the job runs again, and its mail goes with that run.
        outbox_.discard(group);
        log_.logError(e.what());
        takeBack(placed);
        return false;
    }
    if (placed) {
        try {
            placed->keep();
        } catch (const std::exception& e) {
            // The job is done: a later run finds the record of a run that ended and lets it go.
            log_.logError(e.what());
        }
    }
    try {
        outbox_.publish(group);
    } catch (const std::exception& e) {
        // The job is done and its mail on disk: the next start of the program publishes it.
        log_.logError("-  Kimenő postafiók: " + std::string(e.what()));
    }
    if (!steps_.statePath.empty()) {
        try {
            writeJobLastRun(steps_.statePath, job.id, Clock::now());
        } catch (const std::exception& e) {
            log_.logError(e.what());
        }
    }
    return true;
}

void JobRunner::takeBack(std::optional<lists::RunLists>& placed)
{
    if (!placed)
        return;
    try {
        const std::vector<std::string> removed = placed->takeBack();
        if (!removed.empty())
            log_.BatLog("A félbemaradt futás listái törölve: " + joined(removed));
    } catch (const std::exception& e) {
        // The record stays: the rerun takes them back.
        log_.logError(e.what());
    }
}

void JobRunner::takeBackUnfinishedRuns(const std::string& lstFolder, const BatchJob& job)
{
    for (const std::string& run :
         lists::RunLists::recorded(lstFolder, std::string(kJobGroup) + std::to_string(job.id) + "-")) {
        lists::RunLists record(lstFolder, run);
        // A run recorded as done keeps its lists; any other did not end, and is run again now
        // or was left behind.
        int id = 0;
        std::string period;
        if (periodDone(run, id, period)) {
            record.keep();
            continue;
        }
        const std::vector<std::string> removed = record.takeBack();
        if (!removed.empty())
            tell("A(z) " + std::to_string(job.id)
                 + ". feladat félbemaradt futásának listái törölve: " + joined(removed));
    }
}

void JobRunner::markDone(int jobId, const std::vector<std::string>& producedFiles)
{
    Database shared(shared_);
    Transaction t(shared);
    shared.execute(R"(UPDATE "BATMAIN.DB" SET "STATUS" = 1 WHERE "ID" = :id)", {{"id", jobId}});
    Statement insert = shared.prepare(R"(INSERT INTO "BATFILE.DB" ("ID", "FILE_NEV") VALUES (:id, :file))");
    for (const std::string& file : producedFiles) {
        insert.bind("id", jobId);
        insert.bind("file", file);
        insert.run();
    }
    t.commit();
}

std::string JobRunner::mailGroup(const BatchJob& job)
{
    return std::string(kJobGroup) + std::to_string(job.id) + "-" + compact(job.dts);
}

std::optional<bool> JobRunner::committed(const std::string& group) const
{
    if (!group.starts_with(kJobGroup))
        return std::nullopt;
    int id = 0;
    std::string period;
    if (!periodDone(group, id, period))
        return false;
    if (steps_.sharedStatePath.empty())
        return true;
    // Run by another installation after this one staged its mail: the mail went from there. A
    // period an earlier version ran names nobody.
    const std::optional<std::string> by = readJobPeriodRunner(steps_.sharedStatePath, id, period);
    return !by || *by == installation_;
}

bool JobRunner::periodDone(const std::string& group, int& jobId, std::string& period) const
{
    if (!group.starts_with(kJobGroup))
        return false;
    const std::string rest = group.substr(kJobGroup.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0)
        return false;
    jobId = std::atoi(rest.substr(0, dash).c_str());
    period = rest.substr(dash + 1);
    Database shared(shared_);
    Statement st = shared.prepare(R"(SELECT "STATUS", "DTS" FROM "BATMAIN.DB" WHERE "ID" = :id)");
    st.bind("id", jobId);
    if (!st.next())
        return false;
    const std::string now = compact(st.field(1).dateTime().value_or(DateTime{}));
    // Done for that period, or moved on to a later one since.
    return (now == period && st.field(0).boolean()) || now > period;
}

}  // namespace klv::batch
