/*
 * Writes one list table of a job's site folder as the file of the job's EXPORT_TYPE through the
 * shared exporter. The target path comes from listExportTarget; an empty path means no file and
 * returns "".
 */
#include "batch/core/joblistexport.h"

#include "batch/core/batchwords.h"
#include "export/core/exportcolumns.h"
#include "export/core/listexport.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <filesystem>

namespace klv::batch {

std::string ExportList(const BatchJob& job, const std::string& sharedDataPath, const std::string& table,
                       double netTotal, int vatPercent)
{
    const std::string target = exporter::listExportTarget(job.siteFolder, table, job.gfile, job.exportType);
    if (target.empty())
        return {};
    // A folder that cannot be made throws FileError before anything is written.
    if (const FsResult made = paths::ensureFolder(std::filesystem::path(target).parent_path().string()); !made)
        throw FileError(made.error);

    exporter::ExportRequest request;
    request.words = &batchMainWords();
    request.language = kBatchLanguage;
    request.folder = job.siteFolder;
    request.table = table;
    request.target = target;
    request.header = job.description;
    request.netTotal = netTotal;
    request.vatPercent = vatPercent;
    request.pinNames = true;
    request.extNames = true;
    // Only detail tables take the job's column view from the shared database; the cumulative table
    // uses the request's default.
    if (!exporter::isCumulativeTable(table)) {
        Database shared(sharedDataPath);
        request.view = exporter::readJobView(shared, job.id);
    }
    return exporter::exportByType(job.exportType, request);
}

}  // namespace klv::batch
