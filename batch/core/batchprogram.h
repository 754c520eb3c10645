#pragma once
// The batch program without its windows: what it does at start, its live options, the minute
// cycle with the steps that exist, and the closing rules. The main window drives it with its
// timer and shows what it reports through BatchView.

#include "batch/core/batchoptions.h"
#include "batch/core/batchstart.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/closerules.h"
#include "batch/core/minutecycle.h"
#include "batch/core/monthcopy.h"
#include "batch/core/nightupkeep.h"
#include "batch/core/timedimport.h"

#include <string>

namespace klv::batch {

class BatchProgram {
public:
    BatchProgram(BatchStartSettings settings, BatchView& view, SiteImporter importer);
    BatchProgram(const BatchProgram&) = delete;
    BatchProgram& operator=(const BatchProgram&) = delete;

    // Start-up, once this is the only running copy: the table checks of the shared data folder
    // (each reports its own failure), the VAT per cent, and the hand-overs that a batch program
    // which died in the middle of one left behind.
    void start();

    const BatchStartSettings& settings() const { return settings_; }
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
    // month copy. Empty until one of them has run.
    std::string currentSiteFolder;

    // The cycle's steps of this program.
    int Felfuz(const DateTime& now);
    void RunNightUpkeep(const DateTime& now);
    void RunMonthCopy(const DateTime& now);

private:
    void readVat();
    void clearStaleHandOvers();

    BatchStartSettings settings_;
    BatchLog log_;
    std::string optionsPath_;
    BatchOptions options_;
    TimedImport import_;
    NightUpkeep upkeep_;
    MonthCopy monthCopy_;
    MinuteCycle cycle_;
    CloseRules close_;
    int vatPercent_ = 0;
};

}  // namespace klv::batch
