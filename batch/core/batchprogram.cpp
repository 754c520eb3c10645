#include "batch/core/batchprogram.h"

#include "batch/core/handover.h"
#include "batch/core/siterows.h"
#include "dbstru/klvdbstru.h"

namespace klv::batch {

namespace {

BatchOptions readOptionsLogged(const std::string& path, const BatchLog& log)
{
    try {
        return readBatchOptions(path);
    } catch (const std::exception& e) {
        log.BatLog(e.what());
        return BatchOptions{};
    }
}

}  // namespace

BatchProgram::BatchProgram(BatchStartSettings settings, BatchView& view, SiteImporter importer)
    : settings_(std::move(settings)),
      log_(settings_.programFolder),
      optionsPath_(optionsFilePath(settings_.programPath)),
      options_(readOptionsLogged(optionsPath_, log_)),
      import_(settings_.sharedDataPath, log_, view, std::move(importer)),
      upkeep_(settings_.sharedDataPath, log_),
      monthCopy_(settings_.programFolder, log_),
      cycle_(options_, log_, view)
{
    cycle_.closeAfter = settings_.closeAfter;
    cycle_.textListPrefix = settings_.textListPrefix;
    cycle_.textListDay = settings_.textListDay;
    cycle_.steps.import = [this](const DateTime& t) { return Felfuz(t); };
    cycle_.steps.nightUpkeep = [this](const DateTime& t) { RunNightUpkeep(t); };
    cycle_.steps.monthCopy = [this](const DateTime& t) { RunMonthCopy(t); };
}

void BatchProgram::start()
{
    const char* shared = settings_.sharedDataPath.c_str();
    CHKDB_LOGDB(shared);
    CHKDB_BATMAINDB(shared);
    CHKDB_BATUNITDB(shared);
    CHKDB_BATFILEDB(shared);
    readVat();
    clearStaleHandOvers();
}

void BatchProgram::saveOptions() const { writeBatchOptions(optionsPath_, options_); }

int BatchProgram::Felfuz(const DateTime& now) { return import_.Felfuz(options_.repetition, options_.time, now); }

void BatchProgram::RunNightUpkeep(const DateTime& now) { vatPercent_ = upkeep_.Run(now.date); }

void BatchProgram::RunMonthCopy(const DateTime& now)
{
    monthCopy_.CopyMonthCalls(currentSiteFolder, now.date, options_.copyFile);
}

void BatchProgram::readVat()
{
    try {
        vatPercent_ = readOperatorRow(settings_.sharedDataPath).vatPercent;
    } catch (const std::exception& e) {
        log_.BatLog(std::string("user.db: ") + e.what());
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
                log_.BatLog("Félbemaradt átadás nem oldható fel: " + error);
        }
    } catch (const std::exception& e) {
        log_.BatLog(std::string("sys.dbf: ") + e.what());
    }
}

}  // namespace klv::batch
