/*
 * Writes the list shown in the mobile window in one of five file formats; exportMobileList picks
 * the format from the filter number, which also settles the file's ending. Every format writes a
 * header of the column labels, then one line or row per list row in the list's order. Each
 * column's text flag decides whether its values are written as text or as numbers. The text
 * formats are built in memory and handed to writeWhole, which throws FileError when the file
 * cannot be opened or committed; the Excel 5 workbook is saved by xls::Workbook itself.
 */
#include "main/core/mobile/mobileexport.h"

#include "common/fieldtext.h"
#include "common/markuptext.h"
#include "common/money.h"
#include "common/numtext.h"
#include "common/trimtext.h"
#include "export/core/excelxml.h"
#include "platform/fs/atomicfile.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/typedfilename.h"
#include "platform/text/codepage.h"
#include "platform/xls/workbook.h"

#include <algorithm>
#include <cstdio>

namespace klv::mobile {

namespace {

void writeWhole(const std::string& path, const std::string& bytes)
{
    // The bytes go to an AtomicFile and are put in place only by commit, so a failure throws
    // before a partial file replaces the path.
    AtomicFile file(path);
    if (!file.isOpen())
        throw FileError(file.error());
    file.write(bytes);
    if (const FsResult done = file.commit(); !done)
        throw FileError(done.error);
}

std::string stamp(double day)
{
    const DateTime t = DateTime::fromDayNumber(day);
    char text[32];
    // Fourteen digits from year to second, with no separators, as the proposed file names use
    // them.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.date.year, t.date.month, t.date.day, t.time.hour(),
                  t.time.minute(), t.time.second());
    return text;
}

size_t utf8Length(const std::string& s)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so it counts characters:
    // "Díjöv" is 7 bytes but 5 long, which keeps the txt columns aligned.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A value as the txt and html exports write it: text as stored, numbers with 2 fixed decimals.
std::string fixedText(const MobileListColumn& c, const Value& v)
{
    return c.text ? v.toString() : formatFixed(numberOf(v), 2);
}

}  // namespace

std::string mobileExportName(const std::string& device, int tab, const MobilePeriod& period)
{
    const auto& captions = mobileTabCaptions();
    // A tab outside the tab range gives an empty caption, so the name becomes the device, a space
    // and then "_" straight away.
    const std::string caption = tab >= 0 && tab < kMobileTabCount ? captions[static_cast<size_t>(tab)] : "";
    return device + " " + caption + "_" + stamp(period.start) + "_" + stamp(period.end);
}

const char* mobileExportEnding(int filter)
{
    static const char* endings[] = {".xls", ".csv", ".txt", ".html", ".xml"};
    // Filter 1 gives .xls and filter 5 gives .xml; any other number gives an empty ending.
    return filter >= 1 && filter <= 5 ? endings[filter - 1] : "";
}

void ExportMobileXls(const MobileListData& list, MobileDisplayTexts& texts, const MobileExportHeader& header,
                     const std::string& path)
{
    xls::Workbook book(path);
    const int regular = book.addFont({"MS Sans Serif", 10, false});
    const int bold = book.addFont({"MS Sans Serif", 10, true});
    const int headLeft = book.addStyle({bold, "General", xls::HAlign::Left, true});
    const int headRight = book.addStyle({bold, "General", xls::HAlign::Right, true});
    const int textStyle = book.addStyle({regular, "General", xls::HAlign::Left, false});
    const int timeStyle = book.addStyle({regular, "YYYY.MM.DD h:mm:ss", xls::HAlign::Right, false});
    // The currency text is trimmed and quoted into the number format, so " Ft" becomes the suffix
    // "Ft" after an escaped space behind the amount.
    const int moneyStyle =
        book.addStyle({regular, "#,##0.00\\ \"" + Trim(header.currencyText) + "\"", xls::HAlign::Right, false});
    const int numberStyle = book.addStyle({regular, "General", xls::HAlign::Right, false});
    xls::Sheet& sheet = book.addSheet("Munka1");
    for (size_t c = 0; c < list.columns.size(); ++c) {
        const MobileListColumn& col = list.columns[c];
        const int column = static_cast<int>(c);
        // Text columns take their stored size as width, at least 1; number columns get a fixed 15.
        sheet.setColumnWidth(column, col.text ? std::max(col.size, 1) : 15);
        sheet.writeText(0, column, col.label, col.text ? headLeft : headRight);
    }
    for (size_t r = 0; r < list.rows.size(); ++r) {
        // Row 0 holds the labels, so list row r goes to sheet row r + 1.
        const int row = static_cast<int>(r) + 1;
        for (size_t c = 0; c < list.columns.size(); ++c) {
            const MobileListColumn& col = list.columns[c];
            const int column = static_cast<int>(c);
            // Text cells go through MobileDisplayTexts, so on the called-numbers tab the names,
            // addresses and call types come from the directory. IDOPONT stays a day number, and
            // the time style shows it as date and time.
            if (col.text)
                sheet.writeText(row, column, texts.text(list, r, c), textStyle);
            else if (col.field == "IDOPONT")
                sheet.writeNumber(row, column, numberOf(list.rows[r][c]), timeStyle);
            else
                sheet.writeNumber(row, column, numberOf(list.rows[r][c]),
                                  col.field == "NETTO_DIJ" ? moneyStyle : numberStyle);
        }
    }
    book.save();
}

void ExportMobileCsv(const MobileListData& list, const std::string& path)
{
    std::string out;
    // Labels are written unquoted and values are separated by semicolons; every line ends in CRLF.
    for (size_t c = 0; c < list.columns.size(); ++c)
        out += (c ? ";" : "") + list.columns[c].label;
    out += "\r\n";
    for (const auto& row : list.rows) {
        for (size_t c = 0; c < list.columns.size(); ++c) {
            if (c)
                out += ';';
            if (list.columns[c].text) {
                // A quote inside a text is doubled, so that the value cannot end its field.
                std::string value = row[c].toString();
                std::string quoted = "\"";
                for (char ch : value)
                    quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
                out += quoted + "\"";
            } else {
                // Numbers use the separator decimalSeparator() returns, so 1234.5 becomes "1234,5"
                // where that separator is a comma.
                out += plainValueText(row[c], decimalSeparator());
            }
        }
        out += "\r\n";
    }
    writeWhole(path, out);
}

void ExportMobileTxt(const MobileListData& list, const MobileExportHeader& header, const std::string& path)
{
    std::vector<size_t> widths;
    for (size_t c = 0; c < list.columns.size(); ++c) {
        // A column's width is the longest of its label and its values, counted in characters as
        // fixedText writes them.
        size_t w = utf8Length(list.columns[c].label);
        for (const auto& row : list.rows)
            w = std::max(w, utf8Length(fixedText(list.columns[c], row[c])));
        widths.push_back(w);
    }
    auto line = [&](auto textOf) {
        std::string s;
        for (size_t c = 0; c < list.columns.size(); ++c) {
            const std::string t = textOf(c);
            // Text is padded on the right and numbers on the left, so numbers align right; every
            // cell, the last one too, ends in "|".
            s += (list.columns[c].text ? padRight(t, widths[c]) : padLeft(t, widths[c])) + "|";
        }
        return s;
    };
    std::string out = header.device + " hívásai.\r\n";
    out += "Időszak: " + header.startText + " -- " + header.endText + "\r\n";
    const std::string head = line([&](size_t c) { return list.columns[c].label; });
    // The underline of "=" is as long as the header line, counted in characters.
    out += head + "\r\n" + std::string(utf8Length(head), '=') + "\r\n";
    for (const auto& row : list.rows)
        out += line([&](size_t c) { return fixedText(list.columns[c], row[c]); }) + "\r\n";
    writeWhole(path, out);
}

void ExportMobileHtml(const MobileListData& list, const std::string& path)
{
    // Spaces become &nbsp; after escaping, so runs of blanks in a value are kept on the page.
    auto cellText = [](const std::string& s) {
        std::string out;
        for (char c : escapeMarkup(s))
            out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
        return out;
    };
    std::string out = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"
                      "<title>"
        + escapeMarkup(path) + "</title><style>"
        + "<!--body,td,a,p{font-family:arial,sans-serif;font-size: 12px;color:#000000;}"
        + "tr.lime{background:#00FF00;font-weight: bold;}tr.fat{font-weight: bold;}//--></style></head>\r\n"
        + "<body>\r\n<table border=1><tr>";
    for (const MobileListColumn& c : list.columns)
        out += "<th>" + cellText(c.label) + "</th>";
    out += "</tr>\r\n";
    for (const auto& row : list.rows) {
        out += "<tr>";
        for (size_t c = 0; c < list.columns.size(); ++c)
            out += list.columns[c].text ? "<td>" + cellText(row[c].toString()) + "</td>"
                                        : "<td align=\"right\">" + fixedText(list.columns[c], row[c]) + "</td>";
        out += "</tr>\r\n";
    }
    out += "</table></body>\r\n";
    // The page is encoded to windows-1250 only here, matching the charset its meta tag declares.
    writeWhole(path, encodeWindows1250(out));
}

void ExportMobileXml(const MobileListData& list, const std::string& path)
{
    std::string out = exporter::excelXmlWorkbookStart() + exporter::excelXmlStyles("YYYY.MM.DD HH:MM:SS");
    // The row count includes the header row: 10 list rows make a sheet of 11.
    out += exporter::excelXmlSheetStart(list.columns.size(), list.rows.size() + 1, "sCurrBold");
    out += "   <Row>\r\n";
    for (const MobileListColumn& c : list.columns)
        out += exporter::excelXmlCell("Header", "String", escapeMarkup(c.label));
    out += "   </Row>\r\n";
    for (const auto& row : list.rows) {
        out += "   <Row>\r\n";
        for (size_t c = 0; c < list.columns.size(); ++c) {
            const MobileListColumn& col = list.columns[c];
            // Times, fees and other numbers each get their own style name; every number is written
            // through FloatToStr4.
            if (col.text)
                out += exporter::excelXmlCell("sStrNorm", "String", escapeMarkup(row[c].toString()));
            else
                out += exporter::excelXmlCell(col.field == "IDOPONT"         ? "sDurNorm"
                                                  : col.field == "NETTO_DIJ" ? "sCurrNorm"
                                                                             : "sNumNorm",
                                              "Number", FloatToStr4(numberOf(row[c])));
        }
        out += "   </Row>\r\n";
    }
    out += "  </Table>\r\n </Worksheet>\r\n" + exporter::excelXmlWorkbookEnd();
    writeWhole(path, out);
}

std::string exportMobileList(int filter, const MobileListData& list, MobileDisplayTexts& texts,
                             const MobileExportHeader& header, const std::string& path)
{
    // The format decides the ending; what the person typed before it stays ("fontos.v1.csv").
    std::vector<std::string> endings{mobileExportEnding(filter) + 1};
    // The ending is compared without its dot (".html" + 1 is "html"); for html, a name already
    // ending in "htm" is accepted as well.
    if (endings.front() == "html")
        endings.push_back("htm");
    const std::string target = withFormatEnding(path, endings);
    switch (filter) {
    case 1:
        ExportMobileXls(list, texts, header, target);
        break;
    case 2:
        ExportMobileCsv(list, target);
        break;
    case 3:
        ExportMobileTxt(list, header, target);
        break;
    case 4:
        ExportMobileHtml(list, target);
        break;
    // Filter 5, and any number outside 1 to 4, writes the XML workbook.
    default:
        ExportMobileXml(list, target);
        break;
    }
    return target;
}

}  // namespace klv::mobile
