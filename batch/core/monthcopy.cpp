#include "batch/core/monthcopy.h"

#include "common/monthtablename.h"
#include "platform/dbase/dbasefile.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

namespace klv::batch {

MonthCopy::MonthCopy(std::string programFolder, const BatchLog& log)
    : programFolder_(std::move(programFolder)), log_(log)
{
}

bool MonthCopy::CopyMonthCalls(const std::string& siteFolder, const Date& today, const std::string& target)
{
    if (siteFolder.empty() || target.empty())
        return false;
    try {
        const TablePath source = resolveTablePath(siteFolder, "DAT/TO" + MonthTableName(today));
        if (!paths::folderExists(source.folder) || !paths::fileExists(paths::joinPath(source.folder, kStoreFileName)))
            return false;
        Database db(source.folder);
        if (!db.tableExists(source.table))
            return false;
        const std::string file = paths::toSlashes(target);
        exportTableToDbase(db, source.table, file.front() == '/' ? file : paths::joinPath(programFolder_, file));
        lastError_.clear();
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
