/*
 * Builds and drives the batch program: the constructor makes each part from the start settings and
 * binds the job runner's and cycle's steps to this class's methods. start() checks the shared
 * tables and state files, reads the VAT, restores and cleans the sites, moves old lists, clears
 * stale hand-overs and opens the outbox, in that order. During cycles, jobs and cost alarms run
 * only under a lock file in the shared data folder, so one installation of that folder does them
 * at a time. currentSiteFolder is set by the job and alarm steps and read by the monthly copy, and
 * vatPercent_ is set at start and by night upkeep and read by every export.
 */
#include "batch/core/batchprogram.h"

#include "batch/core/batchstate.h"
#include "batch/core/cyclestate.h"
#include "batch/core/handover.h"
#include "batch/core/jobcumulation.h"
#include "batch/core/joblistexport.h"
#include "batch/core/mailmessage.h"
#include "batch/core/siterows.h"
#include "batch/core/textlistschedule.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "dbstru/klvdbstru.h"
#include "main/core/lists/oldliststore.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/eventlog.h"
#include "platform/notify/notifier.h"
#include "repricing/repricingrestore.h"

namespace klv::batch {

namespace {

// An options file that cannot be read does not stop the program: the error is logged and every
// option takes its default.
BatchOptions readOptionsLogged(const std::string& path, const BatchLog& log)
{
    try {
        return readBatchOptions(path);
    } catch (const std::exception& e) {
        log.logError(e.what());
        return BatchOptions{};
    }
}

}  // namespace

// errorsAtStart_ takes the count of errors already reported, so runFailed only counts those after
// construction. The initialisers use log_ and options_, so those members must be declared before
// the ones that take them.
BatchProgram::BatchProgram(BatchStartSettings settings, BatchView& view, SiteImporter importer)
    : errorsAtStart_(errorsReported()),
      settings_(std::move(settings)),
      log_(settings_.programFolder, settings_.sharedDataPath, programFileName(settings_.programPath)),
      optionsPath_(optionsFilePath(settings_.programPath)),
      statePath_(stateFilePath(settings_.programPath)),
      sharedStatePath_(sharedStateFilePath(settings_.sharedDataPath)),
      options_(readOptionsLogged(optionsPath_, log_)),
      import_(settings_.sharedDataPath, log_, view, std::move(importer)),
      upkeep_(settings_.sharedDataPath, log_),
      monthCopy_(settings_.programFolder, log_),
      cycle_(options_, log_, view),
      outbox_(outboxFolderPath(settings_.programPath), log_),
      session_(std::make_unique<MailSession>(outbox_, options_, log_, view)),
      logMail_(settings_.sharedDataPath, programFileName(settings_.programPath)),
      alarms_(settings_.sharedDataPath, log_, sharedStatePath_, statePath_),
      textLists_(settings_.sharedDataPath, log_, view, [this] {
          // keepAlive may be unset, so each callback checks it before calling; all steps share
          // this one hook.
          if (keepAlive)
              keepAlive();
      })
{
    // The job runner gets its work as callbacks so that it reaches the cumulation, export, event
    // log and state files only through this class.
    JobRunner::Steps jobSteps;
    jobSteps.cumulation = [this](const BatchJob& job) {
        Gongyoles(job, [this] {
            if (keepAlive)
                keepAlive();
        });
    };
    jobSteps.exporter = [this](const BatchJob& job, const std::string& table, double netTotal) {
        // vatPercent_ is read when the export runs, not when the lambda is made, so it uses the
        // latest value from readVat or night upkeep.
        return ExportList(job, settings_.sharedDataPath, table, netTotal, vatPercent_);
    };
    jobSteps.keepAlive = [this] {
        if (keepAlive)
            keepAlive();
    };
    // Records the site a job worked in, so the monthly copy that follows copies from that site.
    jobSteps.siteWorked = [this](const std::string& folder) { currentSiteFolder = folder; };
    jobSteps.logEvent = [this](const std::string& text) {
        EventLog(settings_.sharedDataPath).write(programFileName(settings_.programPath), text);
    };
    jobSteps.statePath = statePath_;
    jobSteps.sharedStatePath = sharedStatePath_;
    jobs_ = std::make_unique<JobRunner>(settings_.sharedDataPath, log_, view, outbox_, std::move(jobSteps));
    session_->setCloseAfter(settings_.closeAfter);
    session_->logEvent = [this](const std::string& text) {
        EventLog(settings_.sharedDataPath).write(programFileName(settings_.programPath), text);
    };

    cycle_.closeAfter = settings_.closeAfter;
    cycle_.textListPrefix = settings_.textListPrefix;
    cycle_.steps.import = [this](const DateTime& t) {
        // Dead repricings are restored before every import, not only at start, so an import never
        // works on a site left mid-repricing.
        RestoreDeadRepricings();
        return Felfuz(t);
    };
    cycle_.steps.nightUpkeep = [this](const DateTime& t) { RunNightUpkeep(t); };
    cycle_.steps.lastNightUpkeep = [this] { return readLastNightUpkeep(statePath_); };
    cycle_.steps.monthCopy = [this](const DateTime& t) { RunMonthCopy(t); };
    cycle_.steps.logMail = [this] { RunLogMail(); };
    cycle_.steps.costAlarms = [this] { RunCostAlarms(); };
    cycle_.steps.alarmOwed = [this](const Date& today) { return alarms_.checkOwed(today); };
    cycle_.steps.textLists = [this](const Date& today) { RunTextLists(today); };
    cycle_.steps.jobs = [this](const JobClock& clock) { RunJobs(clock); };
    // A scheduler's run tries every mail still owed once, whatever its pause.
    cycle_.steps.mailDue = [this] { return settings_.closeAfter ? !outbox_.empty() : outbox_.anyDue(Clock::now()); };
    cycle_.steps.mailStart = [this] { StartMail(); };
    cycle_.smtpWatchdog = [this] { WatchSmtp(); };
}

BatchProgram::~BatchProgram() = default;

// The tables are checked before anything reads them, and the outbox opens last because its
// callback asks the alarms and the job runner whether a staged group's work was recorded.
void BatchProgram::start()
{
    const char* shared = settings_.sharedDataPath.c_str();
    CHKDB_LOGDB(shared);
    CHKDB_BATMAINDB(shared);
    CHKDB_BATUNITDB(shared);
    CHKDB_BATFILEDB(shared);
    checkStateFiles();
    readVat();
    RestoreDeadRepricings();
    RemoveDeadStagings();
    KeepTableRules();
    MoveOldLists();
    clearStaleHandOvers();
    openOutbox();
}

void BatchProgram::checkStateFiles()
{
    // Each state file is checked in its own try, so a failure with one is logged and the other is
    // still checked.
    for (const std::string& path : {statePath_, sharedStatePath_}) {
        try {
            // A link, a pipe or another file's second name in its place is never read: the state
            // is made anew.
            if (const std::optional<std::string> said = setAsideIfNotOwn(path))
                log_.logError(*said);
            if (const std::optional<std::string> said = rebuildOversizedState(path))
                log_.logError(*said);
        } catch (const std::exception& e) {
            log_.logError(e.what());
        }
    }
    try {
        // Alarm days are adopted only after both files have been set aside or rebuilt as needed.
        adoptAlarmDays(statePath_, sharedStatePath_);
    } catch (const std::exception& e) {
        log_.logError(std::string("Riasztás: ") + e.what());
    }
}

namespace {
// Another installation's jobs or alarm check end within a cycle; while it works, this one leaves
// the work to it.
constexpr std::chrono::seconds kSharedWorkWait{5};
}  // namespace

// Waits up to five seconds for the shared lock, calling keepAlive meanwhile; the caller holds the
// returned lock for the length of its work. nullopt means the work is skipped this cycle, either
// because another holder kept it or because acquiring threw.
std::optional<FileLock> BatchProgram::sharedWorkLock(const std::string& what)
{
    const std::string path = sharedWorkLockPath(settings_.sharedDataPath);
    try {
        if (std::optional<FileLock> lock = FileLock::acquire(path, kSharedWorkWait, [this] {
                if (keepAlive)
                    keepAlive();
            }))
            return lock;
        const std::string line = what + " kimarad ebben a ciklusban: " + FileLock::heldText(path);
        // Held by another installation of the data folder, which does the work; a lock file that
        // a reader may hold leaves it undone.
        if (FileLock::untrustedText(path).empty())
            log_.BatLog(line);
        else
            log_.logError(line);
    } catch (const std::exception& e) {
        log_.logError(what + ": " + e.what());
    }
    return std::nullopt;
}

void BatchProgram::openOutbox()
{
    try {
        // A group staged by a run that ended before it published it: published when its work was
        // recorded, dropped (and the work done again) when not.
        outbox_.open([this](const std::string& group) {
            // A group belongs to the alarms when they know it; otherwise the job runner decides,
            // and a group neither knows is dropped so its work is done again.
            if (const std::optional<bool> alarm = alarms_.committed(group))
                return *alarm;
            return jobs_->committed(group).value_or(false);
        });
        // Kept alarm mails are moved into the outbox only once it has been opened and its staged
        // groups settled.
        alarms_.moveKeptAlarms(outbox_);
    } catch (const std::exception& e) {
        log_.logError("-  Kimenő postafiók: " + std::string(e.what()));
    }
}

// Logs how many mails wait in the outbox, with every address still owed; an empty outbox logs
// nothing.
void BatchProgram::closing()
{
    std::vector<std::string> to;
    for (const OutboxMail& m : outbox_.mails())
        for (const std::string& a : m.owedAddresses())
            to.push_back(a);
    if (outbox_.empty())
        return;
    const std::string line = "-  A kimenő postafiókban " + std::to_string(outbox_.mails().size())
        + " levél vár a következő futásra: " + addressList(to);
    // A scheduler's run that leaves mail undelivered did not do all its work.
    if (settings_.closeAfter)
        log_.logError(line);
    else
        log_.BatLog(line);
}

// The run failed when this log holds errors or when errors reported elsewhere grew since
// construction.
bool BatchProgram::runFailed() const { return log_.errorCount() > 0 || errorsReported() > errorsAtStart_; }

void BatchProgram::saveOptions() const { writeBatchOptions(optionsPath_, options_); }

// A site whose folder cannot be found is skipped; when sys.dbf cannot be read the error is logged
// and the sites found so far are returned.
std::vector<RepricedSite> BatchProgram::siteFolders() const
{
    std::vector<RepricedSite> sites;
    try {
        const bool oneSys = readOperatorRow(settings_.sharedDataPath).oneSys;
        for (const SiteRow& row : readSites(settings_.sharedDataPath))
            if (const auto folder = siteFolder(settings_.sharedDataPath, row.dir, oneSys))
                sites.push_back({row.sysName, *folder});
    } catch (const std::exception& e) {
        log_.logError(std::string("sys.dbf: ") + e.what());
    }
    return sites;
}

void BatchProgram::RestoreDeadRepricings()
{
    // Each line of the restore is logged as an error or as an ordinary log line, as the restore
    // marks it.
    restoreDeadRepricingsTold(siteFolders(), settings_.sharedDataPath, programFileName(settings_.programPath),
                              settings_.language, [this](const std::string& line, bool error) {
                                  if (error)
                                      log_.logError(line);
                                  else
                                      log_.BatLog(line);
                              });
}

void BatchProgram::RemoveDeadStagings()
{
    // Not an error of this run: a folder it may not remove is left to its owner.
    for (const RepricedSite& site : siteFolders())
        for (const std::string& error : removeAbandonedStagings(site.folder).errors)
            log_.BatLog("[" + site.name + "] " + error);
}

void BatchProgram::KeepTableRules()
{
    // The program event log is set before CHKDB_RULES runs, first for the shared folder and then
    // for each site folder.
    setProgramEventLog(settings_.sharedDataPath, programFileName(settings_.programPath));
    CHKDB_RULES(settings_.sharedDataPath.c_str());
    for (const RepricedSite& site : siteFolders())
        CHKDB_RULES(site.folder.c_str());
}

void BatchProgram::MoveOldLists()
{
    for (const RepricedSite& site : siteFolders()) {
        const std::string tag = "[" + site.name + "] ";
        try {
            // A site without an LST folder, or whose LST holds no old-style lists, is passed over
            // quietly.
            const auto lst = paths::findCaseInsensitive(site.folder, "LST");
            if (!lst)
                continue;
            lists::OldListStore old(*lst);
            if (!old.hasLists())
                continue;
            const std::string& folder = old.folder();
            log_.BatLog(tag + "A korábbi változat mentett listái saját tárolóba kerülnek: " + folder);
            auto logged = std::chrono::steady_clock::now();
            // keepAlive is called on every progress report, but a progress line is logged at most
            // every ten seconds.
            const lists::OldListsMove moved = lists::moveOldLists(old, [&](size_t done, size_t total) {
                if (keepAlive)
                    keepAlive();
                if (std::chrono::steady_clock::now() - logged >= std::chrono::seconds(10)) {
                    log_.BatLog(tag + std::to_string(done) + " / " + std::to_string(total));
                    logged = std::chrono::steady_clock::now();
                }
            });
            for (const auto& [from, to] : moved.renamed)
                log_.BatLog(tag + "Más néven áthelyezve: " + from + " -> " + to);
            for (const std::string& error : moved.errors)
                log_.logError(tag + "A régi helyén maradt: " + error);
            log_.BatLog(tag + std::to_string(moved.moved) + " / " + std::to_string(moved.found) + " lista áthelyezve.");
        } catch (const std::exception& e) {
            // A failure in one site is logged and the next site is still handled.
            log_.logError(tag + e.what());
        }
    }
}

int BatchProgram::Felfuz(const DateTime& now) { return import_.Felfuz(options_.repetition, options_.time, now); }

void BatchProgram::RunNightUpkeep(const DateTime& now)
{
    // The VAT from upkeep replaces the one read at start; when writing the upkeep day fails, the
    // error is logged and the new VAT still stands.
    vatPercent_ = upkeep_.Run(now.date);
    try {
        writeLastNightUpkeep(statePath_, now.date);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
}

void BatchProgram::RunMonthCopy(const DateTime& now)
{
    // Before a job or the alarm check has worked in a site (the first cycle of a scheduler's
    // run), the copy is of the first site.
    if (currentSiteFolder.empty() && !options_.copyFile.empty())
        currentSiteFolder = firstSiteFolder();
    // An empty copy file name leaves the folder as it is for CopyMonthCalls.
    monthCopy_.CopyMonthCalls(currentSiteFolder, now.date, options_.copyFile);
}

std::string BatchProgram::firstSiteFolder()
{
    try {
        const OperatorRow op = readOperatorRow(settings_.sharedDataPath);
        const std::vector<SiteRow> sites = readSites(settings_.sharedDataPath);
        // The remembered error is cleared on success, so the same error logged once will be logged
        // again if it comes back after a good read.
        siteFolderError_.clear();
        if (sites.empty())
            return {};
        // No sites, or a first site with no folder, give an empty folder.
        return siteFolder(settings_.sharedDataPath, sites.front().dir, op.oneSys).value_or(std::string());
    } catch (const std::exception& e) {
        const std::string error = std::string("Havi másolat hiba: ") + e.what();
        // A repeated failure is logged only the first time in a row; a different error text is
        // logged again.
        if (error != siteFolderError_)
            log_.logError(error);
        siteFolderError_ = error;
        return {};
    }
}

void BatchProgram::RunLogMail()
{
    try {
        logMail_.MailLogReport(outbox_, options_.adminAddresses, options_.logSubject, options_.smtpId, Clock::now(),
                               log_);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
}

void BatchProgram::RunCostAlarms()
{
    // One check a day for the data folder, whichever installation makes it.
    const std::optional<FileLock> once = sharedWorkLock("Riasztás");
    if (!once)
        return;
    try {
        // The alarm check reports the site it worked in, which the monthly copy then uses.
        alarms_.CheckCostAlarms(outbox_, options_, Clock::now(),
                                [this](const std::string& folder) { currentSiteFolder = folder; });
    } catch (const std::exception& e) {
        log_.logError(std::string("Súlyos hiba !!! ") + e.what());
    }
}

void BatchProgram::RunTextLists(const Date& today)
{
    const std::string& prefix = settings_.textListPrefix;
    const TextListPlan plan =
        planTextLists(today, settings_.textListDay, readTextListMonth(statePath_),
                      [&prefix](const Date& day) { return paths::fileExists(textListPath(prefix, day)); });
    for (const Date& day : plan.missed) {
        // Missed months are only logged: no list is made for them afterwards.
        log_.BatLog("Havi szöveges lista nem készült el: a(z) " + DateToStr(listedMonthOf(day)).substr(0, 7)
                    + " hónap listájának napján (" + DateToStr(day)
                    + ") a program nem futott; a lista utólag nem készül el.");
    }
    // A failing listing is logged and not tried again in this month; the cycle goes on.
    if (plan.write) {
        try {
            textLists_.run(prefix, listedMonthOf(*plan.write), *plan.write);
        } catch (const std::exception& e) {
            log_.logError(e.what());
        }
    }
    // The month dealt with is recorded even when its listing failed, which is what keeps it from
    // being retried in that month.
    if (plan.dealtWith) {
        try {
            writeTextListMonth(statePath_, *plan.dealtWith);
        } catch (const std::exception& e) {
            log_.logError(e.what());
        }
    }
}

void BatchProgram::RunJobs(const JobClock& clock)
{
    // A job runs once for its period, whichever installation of the data folder runs it: the
    // other finds it done once it has the lock.
    const std::optional<FileLock> once = sharedWorkLock("Ütemezett feladatok");
    // Without the lock no job runs this cycle; the lock stays held until the job runner returns.
    if (!once)
        return;
    jobs_->RunJobs(clock);
}

void BatchProgram::StartMail()
{
    session_->start();
    // The session state is copied back after each start and watchdog tick, so the cycle sees
    // whether SMTP is connected or sending.
    syncSmtpFlags();
}

void BatchProgram::WatchSmtp()
{
    session_->watchdogTick();
    syncSmtpFlags();
}

void BatchProgram::syncSmtpFlags()
{
    cycle_.smtpConnected = session_->connected();
    cycle_.smtpSending = session_->sending();
}

void BatchProgram::readVat()
{
    try {
        // When user.db cannot be read, vatPercent_ keeps the value it already had.
        vatPercent_ = readOperatorRow(settings_.sharedDataPath).vatPercent;
    } catch (const std::exception& e) {
        log_.logError(std::string("user.db: ") + e.what());
    }
}

void BatchProgram::clearStaleHandOvers()
{
    try {
        for (const SiteRow& site : readSites(settings_.sharedDataPath)) {
            // A site whose collection folder does not open is skipped.
            const FolderHandle folder = openCollectionFolder(site.route, site.dir, settings_.sharedDataPath);
            if (!folder.isOpen())
                continue;
            std::string error;
            // false with no error text means there was nothing to clear and nothing is logged.
            if (ClearStaleHandOver(folder, &error))
                log_.BatLog("Félbemaradt átadás feloldva: " + folder.path());
            else if (!error.empty())
                log_.logError("Félbemaradt átadás nem oldható fel: " + error);
        }
    } catch (const std::exception& e) {
        log_.logError(std::string("sys.dbf: ") + e.what());
    }
}

}  // namespace klv::batch
