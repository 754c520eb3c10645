#pragma once
// ExportList: a list table of a job's site folder written as the file of the job's EXPORT_TYPE
// into the site's "lst" folder, through the shared list writers, with the batch window's
// English column titles, names in place of codes and the job's column choice.

#include "batch/core/batchjob.h"

#include <string>

namespace klv::batch {

// table: the joined detail list or "batgongy.dbf" (the cumulative list, written as "Klv_Sum_" +
// GFILE). Returns the written file's path; "" for an EXPORT_TYPE without a file. Throws when the
// file could not be written (DbError, FileError), whatever the format.
std::string ExportList(const BatchJob& job, const std::string& sharedDataPath, const std::string& table,
                       double netTotal, int vatPercent);

}  // namespace klv::batch
