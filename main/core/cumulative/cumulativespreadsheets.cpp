// The spreadsheet exports of the cumulative-list window: Excel 2003 XML and an Excel 5 workbook.
// Structure rows are bold, the total row bold on green (xml) or framed (xls).

#include "common/markuptext.h"
#include "common/numtext.h"
#include "export/core/excelxml.h"
#include "export/core/listcursor.h"
#include "export/core/listsource.h"
#include "main/core/cumulative/cumulativeexport.h"
#include "platform/fs/atomicfile.h"
#include "platform/xls/workbook.h"

#include <cmath>
#include <cstdio>

namespace klv::cumulative {

namespace {

const char* rowSuffix(const ExportRecord& r)
{
    if (r.exp == "0")
        return "Bold";
    if (r.exp == "2")
        return "Green";
    return "Norm";
}

// A duration as the spreadsheet's date-time: day 0 is 1899-12-31, so a duration of a day or
// more carries its days in the date (day 1 is 1900-01-01) and stays a valid date-time.
std::string durationValue(double seconds)
{
    const long long s = std::max(0LL, std::llround(seconds));
    const long long days = s / 86400;
    char date[32];
    if (days == 0) {
        std::snprintf(date, sizeof date, "1899-12-31");
    } else {
        // Days counted from 1899-12-31; the spreadsheet's day 60 is a 29 February 1900 that the
        // calendar lacks, so from there on the calendar runs one day behind its numbers.
        const Date d = Date::fromDayNumber(days < 60 ? days + 1 : days);
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%sT%02lld:%02lld:%02lldZ", date, s % 86400 / 3600, s % 3600 / 60, s % 60);
    return text;
}

}  // namespace

void WriteListXml(const ExportDataSet& data, const std::string& path)
{
    // Durations in hours beyond 24: a cumulative duration is often longer than a day.
    std::string out = exporter::excelXmlWorkbookStart() + exporter::excelXmlStyles("[h]:mm:ss");
    out += exporter::excelXmlSheetStart(data.fields.size(), data.records.size() + 1, "sCurrNorm");
    out += "   <Row>\r\n";
    for (const ExportField& f : data.fields)
        out += exporter::excelXmlCell("Header", "String", escapeMarkup(f.caption));
    out += "   </Row>\r\n";
    for (const ExportRecord& r : data.records) {
        const std::string suffix = rowSuffix(r);
        out += "   <Row>\r\n";
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const ExportField& f = data.fields[i];
            switch (f.kind) {
            case ExportKind::Text: {
                const std::string indent =
                    f.name == "NEV" && r.strl > 0 ? std::string(static_cast<size_t>(r.strl), ' ') : std::string();
                out += exporter::excelXmlCell("sStr" + suffix, "String", escapeMarkup(indent + r.texts[i]));
                break;
            }
            case ExportKind::Duration:
                out += exporter::excelXmlCell("sDur" + suffix, "DateTime", durationValue(r.numbers[i]));
                break;
            case ExportKind::Count:
            case ExportKind::NetTotal:
                out += exporter::excelXmlCell("sNum" + suffix, "Number", exporter::plainNumberText(r.numbers[i]));
                break;
            case ExportKind::Money:
                out += exporter::excelXmlCell("sCurr" + suffix, "Number", FloatToStr4(r.numbers[i]));
                break;
            }
        }
        out += "   </Row>\r\n";
    }
    out += "  </Table>\r\n </Worksheet>\r\n" + exporter::excelXmlWorkbookEnd();

    AtomicFile file(path);
    exporter::requireOpen(file);
    file.write(out);
    exporter::commitOrThrow(file);
}

void WriteListXls(const ExportDataSet& data, const std::string& path)
{
    xls::Workbook book(path);
    const int regular = book.addFont({"MS Sans Serif", 10, false});
    const int bold = book.addFont({"MS Sans Serif", 10, true});
    // Per field: the style of a regular, a structure (bold) and a total row (bold, framed).
    struct Styles {
        int row[3];
    };
    std::vector<Styles> styles;
    xls::Sheet& sheet = book.addSheet("Munka1");
    for (size_t i = 0; i < data.fields.size(); ++i) {
        const ExportField& f = data.fields[i];
        const bool text = f.kind == ExportKind::Text;
        const bool count = f.kind == ExportKind::Count || f.name == "DB";
        std::string format = "# ##0.00";
        if (text)
            format = "@";
        else if (f.kind == ExportKind::Duration)
            format = "[h]:mm:ss";
        else if (count)
            format = "0";
        const xls::HAlign align = text ? xls::HAlign::Left : xls::HAlign::Right;
        Styles s{};
        s.row[0] = book.addStyle({regular, format, align, false});
        s.row[1] = book.addStyle({bold, format, align, false});
        s.row[2] = book.addStyle({bold, format, align, true});
        styles.push_back(s);
        const int col = static_cast<int>(i);
        sheet.setColumnWidth(col, text ? f.displayWidth : f.kind == ExportKind::Duration ? 12 : count ? 7 : 15);
        sheet.writeText(0, col, f.caption, book.addStyle({bold, "General", align, true}));
    }
    int row = 1;
    for (const ExportRecord& r : data.records) {
        const int kind = r.exp == "0" ? 1 : r.exp == "2" ? 2 : 0;
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const ExportField& f = data.fields[i];
            const int col = static_cast<int>(i);
            const int style = styles[i].row[kind];
            if (f.kind == ExportKind::Text) {
                const std::string indent =
                    f.name == "NEV" && r.strl > 0 ? std::string(static_cast<size_t>(r.strl), ' ') : std::string();
                sheet.writeText(row, col, indent + r.texts[i], style);
            } else if (f.kind == ExportKind::Duration) {
                sheet.writeSeconds(row, col, r.numbers[i], style);
            } else {
                sheet.writeNumber(row, col, r.numbers[i], style);
            }
        }
        ++row;
    }
    book.save();
}

}  // namespace klv::cumulative
