#pragma once
// The frame of an Excel 2003 XML spreadsheet as the system writes it: the head up to the
// styles, and the empty second worksheet "Munka2" with the end of the workbook. Each element
// stands on its own line, lines end in CR LF.

#include <cstddef>
#include <string>

namespace klv::exporter {

// The XML declaration, the workbook with its namespaces, the document properties (created now,
// by the system's clock), the office document settings and the workbook window.
std::string excelXmlWorkbookStart();
// The styles: "Default", "Header" and the families "sNum", "sDur", "sStr", "sCurr", each in the
// variants "Norm", "Bold" and "Green" (bold on green); durations and date-times take the format
// given.
std::string excelXmlStyles(const char* durationFormat);
// One cell of a row: its style, its data type ("String", "Number", "DateTime") and its data,
// already escaped.
std::string excelXmlCell(const std::string& style, const char* type, const std::string& data);
// The first worksheet "Munka1" up to its rows: a table of that many columns and rows, its first
// column in the given style.
std::string excelXmlSheetStart(size_t columns, size_t rows, const char* firstColumnStyle);
// The second worksheet "Munka2" (page margins only) and the end of the workbook.
std::string excelXmlWorkbookEnd();

}  // namespace klv::exporter
