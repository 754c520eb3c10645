// An Excel 2003 XML spreadsheet: one worksheet with the list, a second one empty.

#include "common/markuptext.h"
#include "common/money.h"
#include "common/numtext.h"
#include "export/core/excelxml.h"
#include "export/core/listcursor.h"
#include "export/core/listexport.h"
#include "export/core/listsource.h"
#include "export/core/listtotals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace klv::exporter {

namespace {

// Unlike the workbook's money form, this format carries a fixed currency text. Its quotes are
// written as entities because the format goes inside an attribute.
const char* const kMoneyFormat = "#,##0.00\\ &quot;Ft&quot;";
const char* const kBoldFont = "<Font x:CharSet=\"238\" x:Family=\"Swiss\" ss:Bold=\"1\"/>";

// A null style leaves out ss:StyleID, so the cell takes the Default style. data goes in unescaped,
// so callers escape any text first.
std::string dataCell(const char* style, const char* type, const std::string& data)
{
    std::string cell = "    <Cell";
    if (style)
        cell += std::string(" ss:StyleID=\"") + style + "\"";
    return cell + "><Data ss:Type=\"" + type + "\">" + data + "</Data></Cell>\r\n";
}

// The "@" format of sStr keeps the text from being read as a number.
std::string stringCell(const std::string& text) { return dataCell("sStr", "String", escapeMarkup(text)); }

// A duration or time of day. Under a day it is the time of 1899-12-31, the spreadsheet's day 0;
// a day or more (cumulative durations) goes in as its number of days, which the duration
// format shows as hours beyond 24.
std::string durationCell(std::optional<double> seconds)
{
    // A missing or negative duration becomes a text cell holding one blank.
    if (!seconds || *seconds < 0)
        return stringCell(" ");
    // For example, 3725.4 s rounds to 3725 and is written as 1899-12-31T01:02:05Z. 90000 s becomes
    // about 1.0417 days.
    const long long s = std::llround(*seconds);
    if (s >= 86400) {
        return dataCell("sDur", "Number", plainNumberText(static_cast<double>(s) / 86400.0));
    }
    char text[48];
    std::snprintf(text, sizeof text, "1899-12-31T%02lld:%02lld:%02lldZ", s / 3600, s / 60 % 60, s % 60);
    return dataCell("sDur", "DateTime", text);
}

std::string moneyCell(std::optional<double> value)
{
    return value ? dataCell("sCurr", "Number", FloatToStr4(*value)) : stringCell(" ");
}

std::string wholeCell(std::optional<double> value)
{
    // The value is rounded to the nearest whole number, with no style of its own.
    return value ? dataCell(nullptr, "Number", std::to_string(std::llround(*value))) : stringCell(" ");
}

std::string prologue()
{
    // Declares the styles that the cells refer to by ID: Header, sDate, sTime, sDur, sStr, sCurr
    // and the three footer styles.
    std::string x = excelXmlWorkbookStart();
    x += " <Styles>\r\n"
         "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n"
         "   <Alignment ss:Vertical=\"Bottom\"/>\r\n"
         "   <Borders/>\r\n"
         "   <Font x:CharSet=\"238\"/>\r\n"
         "   <Interior/>\r\n"
         "   <NumberFormat/>\r\n"
         "   <Protection/>\r\n"
         "  </Style>\r\n"
         "  <Style ss:ID=\"Header\">\r\n"
         "   <Borders>\r\n"
         "    <Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>\r\n"
         "   </Borders>\r\n"
         "   ";
    x += kBoldFont;
    x += "\r\n  </Style>\r\n"
         "  <Style ss:ID=\"sDate\"><NumberFormat ss:Format=\"Short Date\"/></Style>\r\n"
         "  <Style ss:ID=\"sTime\"><NumberFormat ss:Format=\"Short Time\"/></Style>\r\n"
         // Hours in brackets: a duration of a day or more shows its hours whole.
         "  <Style ss:ID=\"sDur\"><NumberFormat ss:Format=\"[h]:mm:ss\"/></Style>\r\n"
         "  <Style ss:ID=\"sStr\"><NumberFormat ss:Format=\"@\"/></Style>\r\n"
         "  <Style ss:ID=\"sCurr\"><NumberFormat ss:Format=\"";
    x += kMoneyFormat;
    x += "\"/></Style>\r\n"
         "  <Style ss:ID=\"sFooter\">\r\n"
         "   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Bottom\"/>\r\n   ";
    x += kBoldFont;
    x += "\r\n   <NumberFormat ss:Format=\"";
    x += kMoneyFormat;
    x += "\"/>\r\n  </Style>\r\n"
         "  <Style ss:ID=\"sFooterNB\">";
    x += kBoldFont;
    x += "</Style>\r\n"
         "  <Style ss:ID=\"sFooterCB\">";
    x += kBoldFont;
    x += "<NumberFormat ss:Format=\"";
    x += kMoneyFormat;
    x += "\"/></Style>\r\n"
         " </Styles>\r\n";
    return x;
}

// Closes the table and the worksheet that ExportXML opens after the prologue.
std::string epilogue() { return std::string("  </Table>\r\n </Worksheet>\r\n") + excelXmlWorkbookEnd(); }

// A call: the call columns by their kind, the text columns as shown.
std::string callCell(const ListCursor& rows, const ExportColumn& c)
{
    // In a call, Number columns take the money cell, and Character columns fall through to the
    // shown text.
    switch (c.kind) {
    case ColumnKind::Time:
        return durationCell(rows.number(c));
    case ColumnKind::Pulses:
        return wholeCell(rows.number(c));
    case ColumnKind::Date: {
        const auto d = rows.date(c);
        // A date is written as midnight UTC of that day in ISO form.
        return d ? dataCell("sDate", "DateTime", d->toIso() + "T00:00:00Z") : stringCell(" ");
    }
    case ColumnKind::Money:
    case ColumnKind::Number:
        return moneyCell(rows.number(c));
    case ColumnKind::Character:
        break;
    }
    return stringCell(rows.text(c));
}

// A summary row or a row of the cumulative list: stored texts, no time of day and no date.
std::string otherCell(const ListCursor& rows, const ExportColumn& c)
{
    // START and DDATE cells of these rows are written empty, with no data.
    if (c.field == "START" || c.field == "DDATE")
        return "    <Cell/>\r\n";
    switch (c.kind) {
    case ColumnKind::Time:
        return durationCell(rows.number(c));
    case ColumnKind::Money:
        return moneyCell(rows.number(c));
    case ColumnKind::Pulses:
    case ColumnKind::Number:
        return wholeCell(rows.number(c));
    default:
        // Text columns use the stored text, with no names in place of codes.
        return stringCell(rows.fieldText(c));
    }
}

}  // namespace

void ExportXML(const ExportRequest& request)
{
    ListSource source(request);
    const ExportColumns& columns = source.columns;
    // The row count sizes ExpandedRowCount. ExpandedColumnCount is at least 2 because each totals
    // line uses two cells.
    Statement count = source.db.prepare("SELECT COUNT(*) FROM " + quoteIdent(request.table));
    const int64_t records = count.next() ? count.field(0).integer() : 0;

    AtomicFile out(request.target);
    requireOpen(out);
    out.write(prologue());
    // Room for the heading and four lines of totals under the records.
    out.write(" <Worksheet ss:Name=\"Munka1\">\r\n  <Table ss:ExpandedColumnCount=\""
              + std::to_string(std::max(columns.fieldCount, 2)) + "\" ss:ExpandedRowCount=\""
              + std::to_string(records + 5) + "\" x:FullColumns=\"1\" x:FullRows=\"1\">\r\n");
    // Only the first column is declared, with sCurr as its default style.
    out.write("   <Column ss:StyleID=\"sCurr\" ss:AutoFitWidth=\"1\"/>\r\n");

    std::string row = "   <Row>\r\n";
    for (const ExportColumn& c : columns.shown)
        row += dataCell("Header", "String", escapeMarkup(c.heading));
    out.write(row + "   </Row>\r\n");

    ListCursor rows(source, request);
    int64_t calls = 0;
    while (rows.next()) {
        // A table without DDATE sends every row through otherCell, since no row counts as a dated
        // call there.
        const bool call = rows.isDatedCall();
        calls += call ? 1 : 0;
        row = "   <Row>\r\n";
        for (const ExportColumn& c : columns.shown)
            row += call ? callCell(rows, c) : otherCell(rows, c);
        // A failed write stops the rows, and commitOrThrow then reports it.
        if (!out.write(row + "   </Row>\r\n"))
            break;
    }
    for (const TotalLine& t : listTotals(request, calls)) {
        // Money totals go in as Number data with two decimals, and the call count as its text.
        // Unlike the text listing and the workbook, no blank row is left above the totals.
        const std::string value = t.money ? formatFixed(t.value, 2) : t.text;
        out.write("   <Row>\r\n" + dataCell("sFooterNB", "String", escapeMarkup(t.label))
                  + dataCell(t.money ? "sFooterCB" : "sFooterNB", "Number", value) + "   </Row>\r\n");
    }
    out.write(epilogue());

    commitOrThrow(out);
}

}  // namespace klv::exporter
