/*
 * Copies the current month's outgoing call table of a site folder into a dBase file on each call.
 * It remembers the last note and the last error, so a state that repeats every minute reaches the
 * log only when it first appears or changes.
 */
#include "batch/core/monthcopy.h"

#include "common/displaytext.h"
#include "common/monthtablename.h"
#include "platform/dbase/dbasefile.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <optional>

namespace klv::batch {

MonthCopy::MonthCopy(std::string programFolder, const BatchLog& log)
    : programFolder_(std::move(programFolder)), log_(log)
{
}

bool MonthCopy::CopyMonthCalls(const std::string& siteFolder, const Date& today, const std::string& target)
{
    if (siteFolder.empty() || target.empty())
        return false;
    const std::string file = paths::toSlashes(target);
    // Slashes are normalised first, so a leading '/' marks an absolute target. The empty check
    // above keeps front() off an empty string.
    const std::string targetPath = file.front() == '/' ? file : paths::joinPath(programFolder_, file);
    try {
        const TablePath source = resolveTablePath(siteFolder, "DAT/TO" + MonthTableName(today));
        const bool hasStore =
            paths::folderExists(source.folder) && paths::fileExists(paths::joinPath(source.folder, kStoreFileName));
        std::optional<Database> db;
        // Without a store file no database is opened, so a missing store and a missing month table
        // both end in the note below.
        if (hasStore)
            db.emplace(source.folder);
        if (!db || !db->tableExists(source.table)) {
            // The copy still holds an earlier month: whoever reads it must be able to tell.
            const std::string note = "Havi másolat: a(z) " + DateToStr(today).substr(0, 7)
                + " hónapnak nincs hívástáblája (" + paths::joinPath(source.folder, source.table) + "); " + targetPath
                + " nem változott.";
            if (note != lastNote_)
                log_.BatLog(note);
            lastNote_ = note;
            return false;
        }
        exportTableToDbase(*db, source.table, targetPath);
        lastError_.clear();
        // Both memories are cleared after a good copy, so the same failure coming back later is
        // logged again.
        lastNote_.clear();
        return true;
    } catch (const std::exception& e) {
        const std::string error = std::string("Havi másolat hiba: ") + e.what();
        if (error != lastError_)
            log_.logError(error);
        lastError_ = error;
        return false;
    }
}

}  // namespace klv::batch
