#include "batch/core/batchprogram.h"

#include "batch/core/batchstate.h"
#include "batch/core/handover.h"
#include "batch/core/jobcumulation.h"
#include "batch/core/joblistexport.h"
#include "batch/core/siterows.h"
#include "common/clock.h"
#include "dbstru/klvdbstru.h"
#include "main/core/eventlog/eventlog.h"
#include "main/core/repricing/repricingrestore.h"
#include "platform/notify/notifier.h"

namespace klv::batch {

namespace {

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

BatchProgram::BatchProgram(BatchStartSettings settings, BatchView& view, SiteImporter importer)
    : errorsAtStart_(errorsReported()),
      settings_(std::move(settings)),
      log_(settings_.programFolder),
      optionsPath_(optionsFilePath(settings_.programPath)),
      options_(readOptionsLogged(optionsPath_, log_)),
      import_(settings_.sharedDataPath, log_, view, std::move(importer)),
      upkeep_(settings_.sharedDataPath, log_),
      monthCopy_(settings_.programFolder, log_),
      cycle_(options_, log_, view),
      session_(std::make_unique<MailSession>(queue_, options_, log_, view)),
      logMail_(settings_.sharedDataPath, programFileName(settings_.programPath)),
      alarms_(settings_.sharedDataPath, log_, stateFilePath(settings_.programPath)),
      textLists_(settings_.sharedDataPath, log_, view, [this] {
          if (keepAlive)
              keepAlive();
      })
{
    JobRunner::Steps jobSteps;
    jobSteps.cumulation = [this](const BatchJob& job) {
        Gongyoles(job, [this] {
            if (keepAlive)
                keepAlive();
        });
    };
    jobSteps.exporter = [this](const BatchJob& job, const std::string& table, double netTotal) {
        return ExportList(job, settings_.sharedDataPath, table, netTotal, vatPercent_);
    };
    jobSteps.keepAlive = [this] {
        if (keepAlive)
            keepAlive();
    };
    jobSteps.siteWorked = [this](const std::string& folder) { currentSiteFolder = folder; };
    jobs_ = std::make_unique<JobRunner>(settings_.sharedDataPath, log_, view, queue_, std::move(jobSteps));
    session_->setCloseAfter(settings_.closeAfter);
    session_->costAlarms = [this] { RunCostAlarms(); };
    session_->mailSent = [this](const MailEntry& mail) {
        jobs_->mailSent(mail);
        alarms_.mailLeft(mail, queue_, true);
    };
    session_->mailFailed = [this](const MailEntry& mail) {
        jobs_->mailFailed(mail);
        alarms_.mailLeft(mail, queue_, false);
    };

    cycle_.closeAfter = settings_.closeAfter;
    cycle_.textListPrefix = settings_.textListPrefix;
    cycle_.textListDay = settings_.textListDay;
    cycle_.steps.import = [this](const DateTime& t) {
        RestoreDeadRepricings();
        return Felfuz(t);
    };
    cycle_.steps.nightUpkeep = [this](const DateTime& t) { RunNightUpkeep(t); };
    cycle_.steps.monthCopy = [this](const DateTime& t) { RunMonthCopy(t); };
    cycle_.steps.logMail = [this] { RunLogMail(); };
    cycle_.steps.costAlarms = [this] { RunCostAlarms(); };
    cycle_.steps.textLists = [this](const Date& month, const Date& today) { RunTextLists(month, today); };
    cycle_.steps.jobs = [this](const JobClock& clock) { RunJobs(clock); };
    cycle_.steps.mailDue = [this] { return queue_.anyDue(Clock::tickMs()); };
    cycle_.steps.mailWaiting = [this] { return !queue_.empty(); };
    cycle_.steps.mailStart = [this] { StartMail(); };
    cycle_.smtpWatchdog = [this] { WatchSmtp(); };
}

BatchProgram::~BatchProgram() = default;

void BatchProgram::start()
{
    const char* shared = settings_.sharedDataPath.c_str();
    CHKDB_LOGDB(shared);
    CHKDB_BATMAINDB(shared);
    CHKDB_BATUNITDB(shared);
    CHKDB_BATFILEDB(shared);
    readVat();
    RestoreDeadRepricings();
    clearStaleHandOvers();
    // Alarm mails of earlier runs that did not go: they go in this run's first mail session.
    alarms_.queueKeptAlarms(queue_);
}

bool BatchProgram::runFailed() const { return log_.errorCount() > 0 || errorsReported() > errorsAtStart_; }

void BatchProgram::saveOptions() const { writeBatchOptions(optionsPath_, options_); }

void BatchProgram::RestoreDeadRepricings()
{
    std::vector<RepricedSite> sites;
    try {
        const bool oneSys = readOperatorRow(settings_.sharedDataPath).oneSys;
        for (const SiteRow& row : readSites(settings_.sharedDataPath))
            if (const auto folder = siteFolder(settings_.sharedDataPath, row.dir, oneSys))
                sites.push_back({row.sysName, *folder});
    } catch (const std::exception& e) {
        log_.logError(std::string("sys.dbf: ") + e.what());
        return;
    }
    for (const SiteRestore& r : restoreDeadRepricings(sites)) {
        if (!r.error.empty()) {
            log_.logError("[" + r.site.name + "] " + r.error);
            continue;
        }
        const std::string text = repricingUndoneText(r.site.name, r.outcome.restored, settings_.language);
        log_.BatLog(text);
        EventLog(settings_.sharedDataPath).write(programFileName(settings_.programPath), text);
    }
}

int BatchProgram::Felfuz(const DateTime& now) { return import_.Felfuz(options_.repetition, options_.time, now); }

void BatchProgram::RunNightUpkeep(const DateTime& now) { vatPercent_ = upkeep_.Run(now.date); }

void BatchProgram::RunMonthCopy(const DateTime& now)
{
    monthCopy_.CopyMonthCalls(currentSiteFolder, now.date, options_.copyFile);
}

void BatchProgram::RunLogMail()
{
    try {
        logMail_.MailLogReport(queue_, options_.adminAddresses, options_.logSubject, options_.smtpId, Clock::now(),
                               log_);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
}

void BatchProgram::RunCostAlarms()
{
    try {
        if (alarms_.CheckCostAlarms(queue_, options_, Clock::now(),
                                    [this](const std::string& folder) { currentSiteFolder = folder; }))
            session_->alarmRan = true;
    } catch (const std::exception& e) {
        log_.logError(std::string("Súlyos hiba !!! ") + e.what());
    }
}

void BatchProgram::RunTextLists(const Date& month, const Date& today)
{
    // A failing listing is logged and not tried again in this month; the cycle goes on.
    try {
        textLists_.run(settings_.textListPrefix, month, today);
    } catch (const std::exception& e) {
        log_.logError(e.what());
    }
}

void BatchProgram::RunJobs(const JobClock& clock) { jobs_->RunJobs(clock); }

void BatchProgram::StartMail()
{
    mailStartedMs_ = Clock::tickMs();
    session_->start();
    syncSmtpFlags();
}

void BatchProgram::WatchSmtp()
{
    if (settings_.closeAfter && (session_->connected() || session_->sending())
        && Clock::tickMs() - mailStartedMs_ > kCloseAfterMailLimitMs)
        session_->abandon(kSmtpNoAnswer);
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
        vatPercent_ = readOperatorRow(settings_.sharedDataPath).vatPercent;
    } catch (const std::exception& e) {
        log_.logError(std::string("user.db: ") + e.what());
    }
}

void BatchProgram::clearStaleHandOvers()
{
    try {
        for (const SiteRow& site : readSites(settings_.sharedDataPath)) {
            const CollectionFolder folder = collectionFolder(site);
            if (!folder.ok())
                continue;
            std::string error;
            if (ClearStaleHandOver(folder.folder, &error))
                log_.BatLog("Félbemaradt átadás feloldva: " + folder.folder);
            else if (!error.empty())
                log_.logError("Félbemaradt átadás nem oldható fel: " + error);
        }
    } catch (const std::exception& e) {
        log_.logError(std::string("sys.dbf: ") + e.what());
    }
}

}  // namespace klv::batch
