#pragma once
// The frame of an Excel 2003 XML spreadsheet as the system writes it: the head up to the
// styles, and the empty second worksheet "Munka2" with the end of the workbook. Each element
// stands on its own line, lines end in CR LF.

#include <string>

namespace klv::exporter {

// The XML declaration, the workbook with its namespaces, the document properties (created now,
// by the system's clock), the office document settings and the workbook window.
std::string excelXmlWorkbookStart();
// The second worksheet "Munka2" (page margins only) and the end of the workbook.
std::string excelXmlWorkbookEnd();

}  // namespace klv::exporter
