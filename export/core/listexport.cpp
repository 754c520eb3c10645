#include "export/core/listexport.h"

#include "export/core/exportcolumns.h"
#include "platform/fs/paths.h"

namespace klv::exporter {

std::string listExportTarget(const std::string& siteFolder, const std::string& table, const std::string& gfile,
                             int exportType)
{
    static const char* const kEndings[] = {"", ".xls", ".csv", ".txt", ".html", ".xml"};
    if (exportType < 1 || exportType > 5)
        return {};
    std::string name = isCumulativeTable(table) ? "Klv_Sum_" + gfile : table;
    // The name stays inside the list folder, whatever the job's name holds.
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && !isCumulativeTable(table))
        name.resize(dot);
    // The list folder of a site is "LST" in any case; a new one is made as "lst".
    const std::string folder =
        paths::findCaseInsensitive(siteFolder, "lst").value_or(paths::joinPath(siteFolder, "lst"));
    return paths::joinPath(folder, name + kEndings[exportType]);
}

std::string exportByType(int exportType, const ExportRequest& request)
{
    switch (static_cast<ExportType>(exportType)) {
    case ExportType::Xls:
        WriteXLS(request);
        break;
    case ExportType::Csv:
        ExportCSV(request);
        break;
    case ExportType::Txt:
        ExportTXT(request);
        break;
    case ExportType::Html:
        ExportHTM(request);
        break;
    case ExportType::Xml:
        ExportXML(request);
        break;
    default:
        return {};
    }
    return request.target;
}

}  // namespace klv::exporter
