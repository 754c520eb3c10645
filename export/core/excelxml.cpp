/*
 * Builds the fixed pieces of an Excel 2003 XML spreadsheet as strings, each element on its own CR
 * LF line. A writer puts them out in order: workbook start, styles, first sheet start, its rows of
 * cells, and workbook end. None of these functions closes the first sheet's table and worksheet,
 * so the caller writes those end tags, and the rows, before the workbook end. None of them escapes
 * what it is given.
 */
#include "export/core/excelxml.h"

#include "common/clock.h"

#include <cstdio>
#include <utility>

namespace klv::exporter {

std::string excelXmlWorkbookStart()
{
    // The creation time is the clock's current date and time. Each part is zero-padded, so month 3
    // becomes "03", and "Z" is appended as it stands.
    const DateTime now = Clock::now();
    // The formatted text is 20 characters with a four-digit year, well within 40 bytes; snprintf
    // would cut a longer text rather than overrun.
    char created[40];
    std::snprintf(created, sizeof created, "%04d-%02d-%02dT%02d:%02d:%02dZ", now.date.year, now.date.month,
                  now.date.day, now.time.hour(), now.time.minute(), now.time.second());
    std::string x = "<?xml version=\"1.0\"?>\r\n"
                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                    " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
                    " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
                    " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                    " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
                    " <DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\r\n"
                    "  <Author>Kalvora 1.3</Author>\r\n"
                    "  <LastAuthor>Kalvora 1.3</LastAuthor>\r\n"
                    "  <Created>";
    x += created;
    x += "</Created>\r\n"
         "  <Version>10.6735</Version>\r\n"
         " </DocumentProperties>\r\n"
         " <OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\">\r\n"
         "  <DownloadComponents/>\r\n"
         "  <LocationOfComponents HRef=\"file:///\\\\\"/>\r\n"
         " </OfficeDocumentSettings>\r\n"
         " <ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
         "  <WindowHeight>12660</WindowHeight>\r\n"
         "  <WindowWidth>19020</WindowWidth>\r\n"
         "  <WindowTopX>120</WindowTopX>\r\n"
         "  <WindowTopY>105</WindowTopY>\r\n"
         "  <ProtectStructure>False</ProtectStructure>\r\n"
         "  <ProtectWindows>False</ProtectWindows>\r\n"
         " </ExcelWorkbook>\r\n";
    return x;
}

std::string excelXmlStyles(const char* durationFormat)
{
    // This bold font is shared by "Header" and by every "Bold" and "Green" style.
    const std::string boldFont = "<Font x:CharSet=\"238\" x:Family=\"Swiss\" ss:Bold=\"1\"/>";
    std::string x = " <Styles>\r\n"
                    "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n"
                    "   <Alignment ss:Vertical=\"Bottom\"/>\r\n"
                    "   <Font x:CharSet=\"238\"/>\r\n"
                    "  </Style>\r\n"
                    "  <Style ss:ID=\"Header\">\r\n"
                    "   <Borders>\r\n"
                    "    <Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>\r\n"
                    "   </Borders>\r\n   "
        + boldFont + "\r\n  </Style>\r\n";
    // Four families times three variants give twelve styles, each named family plus variant, such
    // as "sDurBold"; with "Default" and "Header" there are fourteen. Only the duration family's
    // number format comes from the caller. The currency format's unit is quoted as &quot; because
    // it sits inside an attribute.
    const std::pair<const char*, const char*> families[] = {
        {"sNum", "# ##0"}, {"sDur", durationFormat}, {"sStr", "@"}, {"sCurr", "# ##0.00\\ &quot;Ft&quot;"}};
    for (const auto& [family, format] : families) {
        const std::string number = std::string("<NumberFormat ss:Format=\"") + format + "\"/>";
        x += std::string("  <Style ss:ID=\"") + family + "Norm\">" + number + "</Style>\r\n";
        x += std::string("  <Style ss:ID=\"") + family + "Bold\">" + boldFont + number + "</Style>\r\n";
        x += std::string("  <Style ss:ID=\"") + family + "Green\">" + boldFont
            + "<Interior ss:Color=\"#00ff00\" ss:Pattern=\"Solid\"/>" + number + "</Style>\r\n";
    }
    return x + " </Styles>\r\n";
}

// Style, type and data are pasted in unchanged, so the data must already be escaped and the style
// must be one of the IDs excelXmlStyles defines.
std::string excelXmlCell(const std::string& style, const char* type, const std::string& data)
{
    return "    <Cell ss:StyleID=\"" + style + "\"><Data ss:Type=\"" + type + "\">" + data + "</Data></Cell>\r\n";
}

// The column and row counts are declared before any row is written, so the caller must know them
// in advance. Only the first column gets a style of its own.
std::string excelXmlSheetStart(size_t columns, size_t rows, const char* firstColumnStyle)
{
    return " <Worksheet ss:Name=\"Munka1\">\r\n  <Table ss:ExpandedColumnCount=\"" + std::to_string(columns)
        + "\" ss:ExpandedRowCount=\"" + std::to_string(rows) + "\" x:FullColumns=\"1\" x:FullRows=\"1\">\r\n"
        + "   <Column ss:StyleID=\"" + firstColumnStyle + "\" ss:AutoFitWidth=\"1\"/>\r\n";
}

std::string excelXmlWorkbookEnd()
{
    return " <Worksheet ss:Name=\"Munka2\">\r\n"
           "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
           "   <PageSetup>\r\n"
           "    <PageMargins x:Bottom=\"1\" x:Left=\"1\" x:Right=\"1\" x:Top=\"1\"/>\r\n"
           "   </PageSetup>\r\n"
           "   <ProtectObjects>False</ProtectObjects>\r\n"
           "   <ProtectScenarios>False</ProtectScenarios>\r\n"
           "  </WorksheetOptions>\r\n"
           " </Worksheet>\r\n"
           "</Workbook>\r\n";
}

}  // namespace klv::exporter
