#include "batch/core/timedimport.h"

#include "batch/core/batchtexts.h"
#include "batch/core/handover.h"
#include "batch/core/siterows.h"

#include <cerrno>

namespace klv::batch {

namespace {

BatchView* gProgressView = nullptr;

}  // namespace

std::string importProgressText(const std::string& line)
{
    // Characters, not bytes: a name in the line may hold accented letters.
    const std::string rest = line.substr(firstChars(line, 9).size());
    return firstChars(rest, 18);
}

void ShowImportProgress(const char* line)
{
    if (gProgressView && line)
        gProgressView->showResult(importProgressText(line));
}

void setImportProgressView(BatchView* view) { gProgressView = view; }

TimedImport::TimedImport(std::string sharedDataPath, const BatchLog& log, BatchView& view, SiteImporter importer)
    : shared_(std::move(sharedDataPath)), log_(log), view_(view), importer_(std::move(importer))
{
}

int TimedImport::Felfuz(ImportMode mode, const std::string& timeText, const DateTime& now)
{
    if (!schedule_.isDue(mode, timeText, now))
        return 0;
    schedule_.markStarted(now);
    view_.setAppTitle(kAppTitlePricing);
    view_.setTrayHint(kHintPricingStart);
    int sum = 0;
    try {
        sum = importSites();
    } catch (const std::exception& e) {
        // The sites imported so far keep their calls; this cycle counts none.
        log_.logError(e.what(), true);
        sum = 0;
    }
    view_.setAppTitle(kAppTitle);
    return sum;
}

int TimedImport::importSites()
{
    const std::vector<SiteRow> sites = readSites(shared_);
    view_.setTrayHint(kHintPricing);
    int sum = 0;
    for (const SiteRow& site : sites) {
        const CollectionFolder collection = collectionFolder(site);
        if (!collection.ok()) {
            // Refused, never looked for under the working folder; the pricing library would
            // refuse it as well.
            log_.logError("Hibás gyűjtési mappa (" + site.sysName + "): " + collection.error);
            continue;
        }
        // Opened once: the files of the hand-over are taken through it (folderhandle.h).
        std::string why;
        const FolderHandle folder = openCollectionFolder(site.route, site.dir, shared_, &why);
        if (!folder.isOpen() && errno != ENOENT)
            log_.logError(why);
        view_.setStatus(kStatusPricingPrefix + site.sysName + ")");
        bool import = false;
        if (site.tipus == kSmdrType) {
            import = true;
        } else if (folder.find(kWorkFile)) {
            // Left from an earlier hand-over, read on where the last import stopped. It stays
            // while its collector may still write it; once the collector writes a new tele.dat,
            // the import keeps it as tele.bak, and the new file is taken over at once. Anything
            // else at its name is the import's to refuse by its name.
            sum += importer_(site.sysId);
            std::string error;
            import = !folder.find(kWorkFile) && HandOverCallFile(folder, &error);
            if (!error.empty())
                log_.logError(error);
        } else {
            std::string error;
            import = HandOverCallFile(folder, &error);
            if (!error.empty())
                log_.logError(error);
            if (!import)
                import = site.online == "1";
        }
        if (import)
            sum += importer_(site.sysId);
    }
    view_.setStatus(kStatusIdle);
    view_.setTrayHint(kHintIdle);
    return sum;
}

}  // namespace klv::batch
