// An Excel 5 workbook of the list: headings in bold over a line, summary and structure rows in
// bold red, times, dates and money as numbers with their formats. A list longer than a sheet
// runs on over further sheets, each with the headings again.

#include "common/displaytext.h"
#include "common/utf8text.h"
#include "export/core/listcursor.h"
#include "export/core/listexport.h"
#include "export/core/listsource.h"
#include "export/core/listtotals.h"
#include "platform/notify/notifier.h"
#include "platform/xls/sheetseries.h"

#include <cmath>

namespace klv::exporter {

namespace {

using xls::HAlign;

// Font numbers in the order writeWorkbook adds its three fonts; the styles refer to fonts by these
// numbers.
enum Font { kRegular = 0, kBold = 1, kBoldRed = 2 };
// kWhole uses the General format like text but is aligned right; kFormCount sizes the style table.
enum Form { kText, kTime, kMoney, kDate, kWhole, kFormCount };

// The program's money form: two decimals, grouped thousands and the currency text after them.
std::string moneyFormat()
{
    // Leading blanks are dropped and quotes are escaped, so the currency text goes into the format
    // as one quoted literal after an escaped space. With no currency text, the format has no
    // ending.
    std::string currency = currencyString();
    while (!currency.empty() && currency.front() == ' ')
        currency.erase(currency.begin());
    std::string quoted;
    for (char c : currency)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return currency.empty() ? "#,##0.00" : "#,##0.00\\ \"" + quoted + "\"";
}

struct Styles {
    // Every form appears once in regular type and once in bold red; a row picks its set by index 0
    // or 1.
    int data[2][kFormCount] = {};  // [regular, bold red][form]
    int headingLeft = 0;
    int headingRight = 0;
    int totalLabel = 0;
    int totalMoney = 0;
    int totalCount = 0;

    explicit Styles(xls::Workbook& book)
    {
        const std::string money = moneyFormat();
        const char* formats[kFormCount] = {"General", "[h]:mm:ss", money.c_str(), "yyyy.mm.dd", "General"};
        for (int red = 0; red < 2; ++red)
            for (int f = 0; f < kFormCount; ++f)
                data[red][f] =
                    book.addStyle({red ? kBoldRed : kRegular, formats[f], f == kText ? HAlign::Left : HAlign::Right});
        headingLeft = book.addStyle({kBold, "General", HAlign::Left, true});
        headingRight = book.addStyle({kBold, "General", HAlign::Right, true});
        totalLabel = book.addStyle({kBold, "General", HAlign::Left});
        totalMoney = book.addStyle({kBold, money, HAlign::Right});
        totalCount = book.addStyle({kBold, "General", HAlign::Right});
    }
};

// One workbook column: a field, or one half of the called party's name and address.
struct SheetColumn {
    const ExportColumn* column;
    int half;  // 0 the whole field; 1 the name, 2 the address of HIVOTT
    std::string heading;
    double width;
};

// The width is one more than the field size for text, 10 for START, DUR and DDATE, and 15 for the
// other numbers.
std::vector<SheetColumn> sheetColumns(const ExportColumns& columns)
{
    std::vector<SheetColumn> out;
    for (const ExportColumn& c : columns.shown) {
        double width = 15;
        if (!c.isNumeric())
            width = c.size + 1;
        else if (c.field == "START" || c.field == "DUR" || c.field == "DDATE")
            width = 10;
        // HIVOTT takes two workbook columns that point at the same field. From then on, sheet
        // column numbers run one ahead of the positions in columns.shown.
        if (c.field == "HIVOTT") {
            out.push_back({&c, 1, c.heading, width});
            out.push_back({&c, 2, "Cím", width});
        } else {
            out.push_back({&c, 0, c.heading, width});
        }
    }
    return out;
}

// At most n characters of a UTF-8 text.
std::string firstCharacters(std::string_view text, size_t n)
{
    std::string out;
    for (char32_t cp : toCodePoints(text)) {
        // The check comes before the decrement, so with n = 25 the loop stops at the 26th code
        // point.
        if (n-- == 0)
            break;
        appendUtf8(out, cp);
    }
    return out;
}

// The called party "name; address" in two cells, the address cut to 25 characters.
std::string calledPartyHalf(const std::string& text, int half)
{
    // A text without "; " goes whole into the name cell and leaves the address empty. For example,
    // "Shop; Main street 1" gives "Shop" and "Main street 1".
    const size_t split = text.find("; ");
    if (split == std::string::npos)
        return half == 1 ? text : std::string();
    return half == 1 ? text.substr(0, split) : firstCharacters(text.substr(split + 2), 25);
}

void writeWorkbook(const ExportRequest& request)
{
    ListSource source(request);
    const ExportColumns& columns = source.columns;
    const std::vector<SheetColumn> layout = sheetColumns(columns);

    xls::Workbook book(request.target);
    // The fonts are added in the order of the Font enum: regular, bold, then bold red.
    book.addFont({"MS Sans Serif", 10, false, false, xls::Color::Automatic});
    book.addFont({"MS Sans Serif", 10, true, false, xls::Color::Automatic});
    book.addFont({"MS Sans Serif", 10, true, false, xls::Color::Red});
    const Styles styles(book);

    // For each sheet the series opens, the callback sets the column widths and writes the headings
    // on row 0. This is how every further sheet repeats the headings.
    xls::SheetSeries series(book, "Munka1", 1, [&](xls::Sheet& sheet) {
        for (size_t i = 0; i < layout.size(); ++i) {
            const int col = static_cast<int>(i);
            sheet.setColumnWidth(col, layout[i].width);
            sheet.writeText(0, col, layout[i].heading,
                            layout[i].column->isNumeric() ? styles.headingRight : styles.headingLeft);
        }
    });

    ListCursor rows(source, request);
    int64_t calls = 0;
    while (rows.next()) {
        calls += rows.isDatedCall() ? 1 : 0;
        const auto [sheet, row] = series.nextRow();
        // Summary and structure rows take the bold red set of styles.
        const int(&style)[kFormCount] = styles.data[rows.isSummary() || rows.isStructure() ? 1 : 0];
        for (size_t i = 0; i < layout.size(); ++i) {
            const ExportColumn& c = *layout[i].column;
            const int col = static_cast<int>(i);
            if (!c.isNumeric()) {
                // true: the workbook shows a trunk port's phone number alone.
                const std::string text = rows.text(c, true);
                sheet->writeText(row, col, layout[i].half ? calledPartyHalf(text, layout[i].half) : text, style[kText]);
                continue;
            }
            if (c.kind == ColumnKind::Date) {
                const auto d = rows.date(c);
                // A date whose day number is 0 is left blank, like a missing date.
                if (d && d->dayNumber() != 0)
                    sheet->writeDate(row, col, *d, style[kDate]);
                else
                    sheet->writeBlank(row, col, style[kDate]);
                continue;
            }
            const auto v = rows.number(c);
            if (c.kind == ColumnKind::Time) {
                // Durations are rounded to whole seconds, and a negative one leaves the cell
                // blank.
                if (v && *v >= 0)
                    sheet->writeSeconds(row, col, std::round(*v), style[kTime]);
                else
                    sheet->writeBlank(row, col, style[kTime]);
            } else if (c.kind == ColumnKind::Money) {
                if (v)
                    sheet->writeNumber(row, col, *v, style[kMoney]);
                else
                    sheet->writeBlank(row, col, style[kMoney]);
            } else if (v && !rows.negativeStart()) {
                sheet->writeNumber(row, col, std::round(*v), style[kWhole]);
            } else {
                sheet->writeBlank(row, col, style[kWhole]);
            }
        }
    }

    const auto totals = listTotals(request, calls);
    if (!totals.empty())
        series.nextRow();  // one empty row above the totals
    for (const TotalLine& t : totals) {
        const auto [sheet, row] = series.nextRow();
        sheet->writeText(row, 0, t.label, styles.totalLabel);
        // The value is written as a number in the second column: money in the currency format, the
        // call count in General.
        sheet->writeNumber(row, 1, t.value, t.money ? styles.totalMoney : styles.totalCount);
    }
    book.save();
}

}  // namespace

// WriteXLS lets errors out to the caller.
void WriteXLS(const ExportRequest& request) { writeWorkbook(request); }

void ExportXLS(const ExportRequest& request)
{
    try {
        writeWorkbook(request);
    } catch (const std::exception& e) {
        // Only std::exception is caught here.
        showError(e.what());
    }
}

}  // namespace klv::exporter
