#pragma once
// The batch program without its windows: what it does at start, its live options, the minute
// cycle with its steps, and the closing rules. The main window drives it with its timer and
// shows what it reports through BatchView.

#include "batch/core/batchoptions.h"
#include "batch/core/batchstart.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/closerules.h"
#include "batch/core/costalarms.h"
#include "batch/core/jobrunner.h"
#include "batch/core/mailreports.h"
#include "batch/core/mailsession.h"
#include "batch/core/minutecycle.h"
#include "batch/core/monthcopy.h"
#include "batch/core/monthlytextlists.h"
#include "batch/core/nightupkeep.h"
#include "batch/core/outbox.h"
#include "batch/core/timedimport.h"
#include "platform/fs/filelock.h"
#include "repricing/repricingrestore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klv::batch {

class BatchProgram {
public:
    BatchProgram(BatchStartSettings settings, BatchView& view, SiteImporter importer);
    ~BatchProgram();
    BatchProgram(const BatchProgram&) = delete;
    BatchProgram& operator=(const BatchProgram&) = delete;

    // Start-up, once this is the only running copy: the table checks of the shared data folder
    // (each reports its own failure), the VAT per cent, the hand-overs that a batch program
    // which died in the middle of one left behind, and the outbox as earlier runs left it.
    void start();
    // The program ends: the mails that wait in the outbox for a later run are said (a failure of
    // a "/closeafter" run).
    void closing();

    const BatchStartSettings& settings() const { return settings_; }
    // True once the run met an error: a step or table that failed, a mail that could not be
    // delivered, an error that a library reported (the table checks, the pricing). A program
    // started with "/closeafter" then ends with a non-zero exit code.
    bool runFailed() const;
    const BatchLog& log() const { return log_; }
    // The live options: the options dialog edits them, the cycle reads them.
    BatchOptions& options() { return options_; }
    const std::string& optionsPath() const { return optionsPath_; }
    // Writes the options file. Throws FileError.
    void saveOptions() const;

    MinuteCycle& cycle() { return cycle_; }
    CloseRules& closeRules() { return close_; }

    int vatPercent() const { return vatPercent_; }
    // The site folder the cycle last worked in (a job's or the cost-alarm check's); read by the
    // month copy, which takes the first site's while it is empty.
    std::string currentSiteFolder;

    // The cycle's steps of this program.
    // Puts back the months of every site whose re-pricing died (its backups with nobody's lock
    // on them): at start and at the head of every cycle, before anything reads them.
    void RestoreDeadRepricings();
    // Removes, at start, the staging folders of collections whose program died (a kill), with
    // the room they held.
    void RemoveDeadStagings();
    // The rules of the tables of the shared data folder and of every site, made again where an
    // outside tool dropped them; the rows they name go to the logs.
    void KeepTableRules();
    // Moves, at start, the saved lists an earlier version left in a site's LST store into stores
    // of their own, logging the move.
    void MoveOldLists();
    int Felfuz(const DateTime& now);
    void RunNightUpkeep(const DateTime& now);
    void RunMonthCopy(const DateTime& now);
    void RunLogMail();
    void RunCostAlarms();
    void RunTextLists(const Date& today);
    void RunJobs(const JobClock& clock);
    void StartMail();
    // Timer step 1: the mail session's watchdog.
    void WatchSmtp();

    Outbox& outbox() { return outbox_; }
    MailSession& mailSession() { return *session_; }
    JobRunner& jobRunner() { return *jobs_; }
    CostAlarms& costAlarms() { return alarms_; }

    // Runs the program's pending events inside long steps (the window sets it).
    std::function<void()> keepAlive;

private:
    void readVat();
    // The first site's folder (the shared data folder for a single site); "" without a site.
    std::string firstSiteFolder();
    void clearStaleHandOvers();
    // The folders of the sites of sys.dbf; none, with the reason logged, when it cannot be read.
    std::vector<RepricedSite> siteFolders() const;
    void syncSmtpFlags();
    void openOutbox();
    // The lock of the data folder's work done once whichever installation does it, waited for
    // within a bound; none, with a word naming the lock file, while another holds it (that
    // installation does the work) or when it cannot be taken. what: the work, for the words.
    std::optional<FileLock> sharedWorkLock(const std::string& what);
    // State files grown past their bound are rebuilt; the alarm days move into the shared one.
    void checkStateFiles();

    // Errors the notifier had seen before this program started (a test runs several).
    unsigned long long errorsAtStart_;
    BatchStartSettings settings_;
    BatchLog log_;
    std::string optionsPath_;
    std::string statePath_;
    std::string sharedStatePath_;
    std::string siteFolderError_;  // the last error reading the first site, logged once
    BatchOptions options_;
    TimedImport import_;
    NightUpkeep upkeep_;
    MonthCopy monthCopy_;
    MinuteCycle cycle_;
    CloseRules close_;
    int vatPercent_ = 0;
    Outbox outbox_;
    std::unique_ptr<MailSession> session_;
    LogMail logMail_;
    CostAlarms alarms_;
    MonthlyTextLists textLists_;
    std::unique_ptr<JobRunner> jobs_;
};

}  // namespace klv::batch
