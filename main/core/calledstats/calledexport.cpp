/*
 * Turns called-number statistics rows into three outputs: semicolon-separated text lines written
 * to a file, a workbook sheet with a styled title row, and padded lines for a character-mode
 * printout. All three take the type column from typeText, so a row's optional register type reads
 * the same everywhere. With grouping, the text and workbook outputs add cost-centre and unit
 * columns, while the printout starts a header block per unit, which relies on rows arriving
 * ordered by dept and ext1.
 */
#include "main/core/calledstats/calledexport.h"

#include "common/displaytext.h"
#include "common/fieldtext.h"
#include "common/timetext.h"
#include "platform/fs/filecontent.h"
#include "platform/text/delimited.h"
#include "platform/xls/workbook.h"

namespace klv::calledstats {

namespace {

// Starts with the same five blanks that precede every printout line, and its dash runs of 16, 9,
// 9, 20 and 10 match the widths printLines pads to.
const char* kPrintSeparator =
    "     ----------------|---------|---------|--------------------|----------|------------------------------";

std::string durationText(int64_t seconds) { return SecToTimeStr(static_cast<int>(seconds)); }

}  // namespace

std::string typeText(const CalledStatRow& row, const CalledTexts& texts)
{
    // A row absent from the register has no tipus and reads as unknown; true reads as official,
    // false as private.
    if (!row.tipus)
        return texts.unknown;
    return *row.tipus ? texts.official : texts.privat;
}

std::vector<std::string> exportTextLines(const std::vector<CalledStatRow>& rows, bool grouped, const CalledTexts& texts)
{
    // The header comes first, so an empty row list still yields one line.
    std::vector<std::string> lines{grouped ? texts.headGrouped : texts.headPlain};
    for (const CalledStatRow& r : rows) {
        std::string line;
        // Cost centre, unit and name pass through inertText; the called number only gets its T:
        // marker.
        if (grouped)
            line += delimitedValue(inertText("D:" + r.dept), ';', false) + ";"
                + delimitedValue(inertText("M:" + r.ext1), ';', false) + ";";
        // Text column order is number, duration, count with " db", value, type, name; the workbook
        // puts name before type.
        line += delimitedValue("T:" + r.called, ';', false) + ";" + durationText(r.dur) + ";" + std::to_string(r.cnt)
            + " db;" + CurrToStr(r.nVal) + ";" + delimitedValue(typeText(r, texts), ';', true) + ";"
            + delimitedValue(inertText(r.megnev), ';', true);
        lines.push_back(std::move(line));
    }
    return lines;
}

void writeExportText(const std::string& path, const std::vector<CalledStatRow>& rows, bool grouped,
                     const CalledTexts& texts)
{
    std::string text;
    for (const std::string& line : exportTextLines(rows, grouped, texts))
        text += line + "\r\n";
    if (const FsResult written = writeFileAtomic(path, text); !written)
        throw FileError(written.error);
}

void writeExportXls(const std::string& path, const std::vector<CalledStatRow>& rows, bool grouped,
                    const XlsTitles& titles, const CalledTexts& texts)
{
    xls::Workbook book(path);
    const int plain = book.addFont({.name = "MS Sans Serif", .points = 10});
    const int bold = book.addFont({.name = "MS Sans Serif", .points = 10, .bold = true});
    const int title = book.addStyle({.font = bold, .bottomBorder = true});
    const int text = book.addStyle({.font = plain, .align = xls::HAlign::Left});
    const int number = book.addStyle({.font = plain, .align = xls::HAlign::Right});
    const int money = book.addStyle({.font = plain, .numberFormat = "0.00", .align = xls::HAlign::Right});
    const int duration = book.addStyle({.font = plain, .numberFormat = "H:MM:SS", .align = xls::HAlign::Right});
    xls::Sheet& sheet = book.addSheet("Sheet1");

    std::vector<std::string> heads;
    if (grouped)
        heads = {titles.dept, titles.ext1};
    // The titles follow XlsTitles without the grouping pair: eight columns with grouping, six
    // without.
    for (const std::string* t : {&titles.called, &titles.dur, &titles.cnt, &titles.value, &titles.name, &titles.type})
        heads.push_back(*t);
    for (size_t c = 0; c < heads.size(); ++c)
        sheet.writeText(0, static_cast<int>(c), heads[c], title);

    // A BIFF5 sheet holds 16,384 rows; the statistics of one period stay well below that.
    int row = 1;
    for (const CalledStatRow& r : rows) {
        // Rows past maxRows are dropped without notice; row 0 holds the titles, so the data gets
        // one row fewer than the limit.
        if (row >= xls::Workbook::maxRows())
            break;
        int c = 0;
        if (grouped) {
            sheet.writeText(row, c++, r.dept, text);
            sheet.writeText(row, c++, r.ext1, text);
        }
        sheet.writeText(row, c++, r.called, text);
        sheet.writeSeconds(row, c++, static_cast<double>(r.dur), duration);
        sheet.writeNumber(row, c++, static_cast<double>(r.cnt), number);
        sheet.writeNumber(row, c++, r.nVal, money);
        sheet.writeText(row, c++, r.megnev, text);
        sheet.writeText(row, c, typeText(r, texts), text);
        ++row;
    }
    book.save();
}

std::vector<std::string> printLines(const std::vector<CalledStatRow>& rows, bool grouped, const CalledTexts& texts)
{
    std::vector<std::string> lines;
    const std::string blanks5(5, ' '), blanks7(7, ' ');
    if (!grouped) {
        lines.push_back(blanks5 + texts.printHead);
        lines.emplace_back(kPrintSeparator);
    }
    const CalledStatRow* previous = nullptr;
    for (const CalledStatRow& r : rows) {
        // A block of blank line, cost centre, unit, header and separator starts whenever dept or
        // ext1 differs from the previous row, so rows not ordered by those two would repeat a
        // unit's block.
        if (grouped && (!previous || previous->dept != r.dept || previous->ext1 != r.ext1)) {
            lines.emplace_back();
            lines.push_back(blanks7 + texts.deptPrefix + r.dept);
            lines.push_back(blanks7 + texts.unitPrefix + r.ext1);
            lines.push_back(blanks5 + texts.printHead);
            lines.emplace_back(kPrintSeparator);
        }
        previous = &r;
        // Number and type pad on the right, duration, count and value on the left, and the name
        // closes the line unpadded.
        lines.push_back(blanks5 + padRight(r.called, 16) + "|" + padLeft(durationText(r.dur), 9) + "|"
                        + padLeft(std::to_string(r.cnt) + " db", 9) + "|" + padLeft(CurrToStr(r.nVal), 20) + "|"
                        + padRight(typeText(r, texts), 10) + "|" + r.megnev);
    }
    return lines;
}

}  // namespace klv::calledstats
