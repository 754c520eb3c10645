#pragma once
// The list file writers: an Excel 5 workbook (.xls), semicolon-separated text (.csv), a
// fixed-width listing (.txt), an HTML page (.html) and an Excel 2003 XML spreadsheet (.xml) of a
// call list or a cumulative list. Each writes the file under a temporary name and renames it
// over the target when complete, so a failed export leaves no half file (and an older file of
// that name as it was).

#include "export/core/exportrequest.h"

#include <string>

namespace klv::exporter {

// The workbook writer shows an error in a message and returns normally.
void ExportXLS(const ExportRequest& request);
// The same writer passing its errors on, for callers that must know the file was written.
void WriteXLS(const ExportRequest& request);
// These four pass their errors on (DbError for the table, FileError for the file).
void ExportCSV(const ExportRequest& request);
void ExportTXT(const ExportRequest& request);
void ExportHTM(const ExportRequest& request);
void ExportXML(const ExportRequest& request);

// The formats of a job's EXPORT_TYPE.
enum class ExportType { None = 0, Xls = 1, Csv = 2, Txt = 3, Html = 4, Xml = 5 };

// The file a job's export of a table writes: siteFolder + "lst/" + the table's name (the
// cumulative list as "Klv_Sum_" + gfile) with the format's ending; empty for a type without a
// file.
std::string listExportTarget(const std::string& siteFolder, const std::string& table, const std::string& gfile,
                             int exportType);

// Runs the writer of exportType on request; returns request.target, or "" when the type writes
// nothing. Every writer's error is passed on (DbError, FileError), the workbook's too, so the
// caller never takes a file that was not written for one that was.
std::string exportByType(int exportType, const ExportRequest& request);

}  // namespace klv::exporter
