/*
 * Writes a query's results as spreadsheet workbooks. writeQueryWorkbooks puts a summary workbook
 * and a detail workbook, both named by the session id, into the document root's tmp folder.
 * writeDensityWorkbook writes a grid of call counts per day and time slot. Each workbook registers
 * its fonts and cell styles first (Styles keeps the indices addStyle returns), then fills cells by
 * row and column, and is written out by save(). The summary looks up each chosen unit's current
 * name in the database attached as "site", and the detail streams the session's detail table into
 * a SheetSeries.
 */
#include "web/core/workbooks.h"

#include "common/displaytext.h"
#include "platform/fs/paths.h"
#include "platform/rules/unitversion.h"
#include "platform/store/database.h"
#include "platform/xls/sheetseries.h"
#include "platform/xls/workbook.h"
#include "web/core/queryjob.h"
#include "web/core/resultcolumns.h"
#include "web/core/sessions.h"

#include <cstdio>

namespace klv::web {

namespace {

using xls::HAlign;

// Registers the two fonts and every style a query workbook uses; the .font values index the fonts
// in the order they are added, so 0 is the first font and 1 the second, which the bold and heading
// styles take, and the two addFont calls must keep their order.
struct Styles {
    explicit Styles(xls::Workbook& book)
    {
        book.addFont({"MS Sans Serif", 10, false, false, xls::Color::Automatic});
        book.addFont({"MS Sans Serif", 10, true, false, xls::Color::Automatic});
        boldLeft = book.addStyle({.font = 1, .align = HAlign::Left});
        boldCentreLine = book.addStyle({.font = 1, .align = HAlign::Center, .bottomBorder = true});
        left = book.addStyle({.font = 0, .align = HAlign::Left});
        whole = book.addStyle({.font = 0, .numberFormat = "0", .align = HAlign::Right});
        // The [h] form lets a duration of a day or more keep counting hours (90000 seconds shows
        // as 25:00:00), unlike the h:mm:ss time style.
        duration = book.addStyle({.font = 0, .numberFormat = "[h]:mm:ss", .align = HAlign::Right});
        money = book.addStyle({.font = 0, .numberFormat = moneyFormat(), .align = HAlign::Right});
        boldWhole = book.addStyle({.font = 1, .numberFormat = "0", .align = HAlign::Right});
        boldDuration = book.addStyle({.font = 1, .numberFormat = "[h]:mm:ss", .align = HAlign::Right});
        boldMoney = book.addStyle({.font = 1, .numberFormat = moneyFormat(), .align = HAlign::Right});
        headLeft = book.addStyle({.font = 1, .align = HAlign::Left, .bottomBorder = true});
        headRight = book.addStyle({.font = 1, .align = HAlign::Right, .bottomBorder = true});
        time = book.addStyle({.font = 0, .numberFormat = "h:mm:ss", .align = HAlign::Right});
        date = book.addStyle({.font = 0, .numberFormat = "YYYY.MM.DD", .align = HAlign::Right});
        general = book.addStyle({.font = 0, .numberFormat = "General", .align = HAlign::Right});
    }
    int boldLeft, boldCentreLine, left, whole, duration, money, boldWhole, boldDuration, boldMoney, headLeft, headRight,
        time, date, general;
};

// Looks in the schema of the database attached as "site"; NOCASE matches the name whatever its
// letter case, and any row found means the table is there.
bool siteHas(Database& db, const char* table)
{
    Statement st = db.prepare("SELECT 1 FROM \"site\".sqlite_schema WHERE type = 'table' AND name = :n COLLATE NOCASE");
    st.bind("n", table);
    return st.next();
}

// The current name of a unit; empty when the site has no such unit.
std::string currentName(Database& db, int kind, const std::string& code)
{
    const char* table = nullptr;
    std::string sql;
    // Each unit kind reads its own master table; any kind other than the four named ones reads
    // COGRP.DB, whose id is an integer, so the code is cast before comparing.
    switch (kind) {
    case kUnitExtension:
        table = "mellek.dbf";
        // Only extensions and PIN codes are limited to their current version; departments and
        // accounts take the first row that matches.
        sql = "SELECT \"Nev\" FROM \"site\".\"mellek.dbf\" WHERE \"Mellek\" = :c AND " + currentVersionSql("\"Valid\"")
            + " LIMIT 1";
        break;
    case kUnitPin:
        table = "pinkod.dbf";
        sql = "SELECT \"Nev\" FROM \"site\".\"pinkod.dbf\" WHERE \"Kod\" = :c AND " + currentVersionSql("\"Valid\"")
            + " LIMIT 1";
        break;
    case kUnitDepartment:
        table = "CSOPORT.DBF";
        // An empty department code has to match a row whose code is NULL, which = '' never
        // matches; the :c = '' term keeps the :c parameter in this query as well.
        sql = code.empty() ? "SELECT \"Nev\" FROM \"site\".\"CSOPORT.DBF\" WHERE \"Kod\" IS NULL AND :c = '' LIMIT 1"
                           : "SELECT \"Nev\" FROM \"site\".\"CSOPORT.DBF\" WHERE \"Kod\" = :c LIMIT 1";
        break;
    case kUnitAccount:
        table = "account.dbf";
        sql = "SELECT \"Nev\" FROM \"site\".\"account.dbf\" WHERE \"Kod\" = :c LIMIT 1";
        break;
    default:
        table = "COGRP.DB";
        sql = "SELECT \"name\" FROM \"site\".\"COGRP.DB\" WHERE \"id\" = CAST(:c AS INTEGER) LIMIT 1";
        break;
    }
    // A site without the table gives an empty name instead of a query on a table that is not
    // there.
    if (!siteHas(db, table))
        return {};
    Statement st = db.prepare(sql);
    st.bind("c", code);
    return st.next() ? st.field(0).text() : std::string();
}

// Lays out one sheet: the period in rows 0-1, the five unit kinds in rows 2-6, a heading in row 8,
// the four call rows in rows 9-12 and their totals in row 13.
void writeSummary(Database& db, const QueryJob& job, const std::vector<SummaryRow>& summary, const std::string& path)
{
    xls::Workbook book(path);
    const Styles st(book);
    xls::Sheet& sheet = book.addSheet("Összegzés");
    sheet.setColumnWidth(0, 20);
    sheet.setColumnWidth(1, 12);
    sheet.setColumnWidth(2, 12);
    sheet.setColumnWidth(3, 15);
    sheet.writeText(0, 0, "Kezdő időpont:", st.boldLeft);
    sheet.writeText(0, 1, DateToStr(job.fromDate), st.boldLeft);
    sheet.writeText(1, 0, "Befejező időpont:", st.boldLeft);
    sheet.writeText(1, 1, DateToStr(job.toDate), st.boldLeft);
    static const char* const unitLabels[] = {"Mellékek:", "Pinkódok:", "Költséghelyek:", "Státus kód:", "Fővonal:"};
    // The loop takes the kinds as consecutive numbers matching the five labels: kUnitExtension
    // goes to row 2 and kUnitTrunkGroup to row 6.
    for (int kind = kUnitExtension; kind <= kUnitTrunkGroup; ++kind) {
        const int row = kind - kUnitExtension + 2;
        sheet.writeText(row, 0, unitLabels[kind - kUnitExtension], st.boldLeft);
        int col = 1;
        for (const std::string& code : job.units.of(kind)) {
            // Units beyond the sheet's last column are left out instead of being written past it.
            if (col >= xls::Workbook::maxColumns())
                break;
            const std::string name = currentName(db, kind, code);
            // Extensions show their code in brackets before the name; the other kinds show only
            // the name.
            sheet.writeText(row, col++, kind == kUnitExtension ? "[" + code + "] " + name : name, st.left);
        }
    }
    sheet.writeBlank(8, 0, st.boldCentreLine);
    sheet.writeText(8, 1, "Darabszám", st.boldCentreLine);
    sheet.writeText(8, 2, "Időtartam", st.boldCentreLine);
    sheet.writeText(8, 3, "Nettó érték", st.boldCentreLine);
    static const char* const rowLabels[] = {"Helyi hívás", "Távolsági hívás", "Mobil hívás", "Nemzetközi hívás"};
    int64_t count = 0, seconds = 0;
    double value = 0;
    for (size_t r = 0; r < 4; ++r) {
        const int row = 9 + static_cast<int>(r);
        sheet.writeText(row, 0, rowLabels[r], st.boldLeft);
        // Summary rows past the fourth are neither shown nor totalled; missing rows leave their
        // cells empty and add nothing to the totals.
        if (r < summary.size()) {
            sheet.writeNumber(row, 1, static_cast<double>(summary[r].count), st.whole);
            sheet.writeSeconds(row, 2, static_cast<double>(summary[r].duration), st.duration);
            sheet.writeNumber(row, 3, summary[r].value, st.money);
            count += summary[r].count;
            seconds += summary[r].duration;
            value += summary[r].value;
        }
    }
    sheet.writeText(13, 0, "Összesen", st.boldLeft);
    sheet.writeNumber(13, 1, static_cast<double>(count), st.boldWhole);
    sheet.writeSeconds(13, 2, static_cast<double>(seconds), st.boldDuration);
    sheet.writeNumber(13, 3, value, st.boldMoney);
    book.save();
}

// The width is looked up by column number, not by shown position, so the number must be below
// kResultColumns.
double columnWidth(int column)
{
    static const double widths[kResultColumns] = {45, 12, 12, 12, 17, 31, 15, 13, 31, 31, 17, 2, 15, 31, 2, 3, 5};
    return widths[column];
}

void writeDetail(Database& db, const QueryJob& job, const std::string& detailTable, const std::string& path)
{
    // The visible columns, in the order columnOrder gives for the job; position i in shown becomes
    // sheet column i.
    std::vector<int> shown;
    for (const int c : columnOrder(job.columnIndex))
        if (job.columnVisible[static_cast<size_t>(c)])
            shown.push_back(c);
    xls::Workbook book(path);
    const Styles st(book);
    // The callback sets the widths and writes heading row 0 on a sheet the series starts; numeric
    // columns get right-aligned headings.
    xls::SheetSeries series(book, "Részletezés", 1, [&](xls::Sheet& sheet) {
        for (size_t i = 0; i < shown.size(); ++i) {
            const int c = shown[i];
            const int col = static_cast<int>(i);
            sheet.setColumnWidth(col, columnWidth(c));
            sheet.writeText(0, col, columnLabel(c, job.reportType), numericColumn(c) ? st.headRight : st.headLeft);
        }
    });
    Statement rows = db.prepare("SELECT * FROM " + quoteIdent(detailTable) + " ORDER BY \"Nr\"");
    while (rows.next()) {
        const xls::SheetSeries::Place at = series.nextRow();
        for (size_t i = 0; i < shown.size(); ++i) {
            const int c = shown[i];
            const int col = static_cast<int>(i);
            const Field f = rows.field(columnName(c));
            // A NULL field leaves a blank cell whatever the column's type.
            if (f.isNull()) {
                at.sheet->writeBlank(at.row, col);
                continue;
            }
            switch (c) {
            // A date field that does not read as a date also gives a blank cell.
            case 1:
                if (const auto d = f.date())
                    at.sheet->writeDate(at.row, col, *d, st.date);
                else
                    at.sheet->writeBlank(at.row, col);
                break;
            case 2:
                // Column 2 holds a time of day in seconds and is shown as h:mm:ss; column 3 is a
                // duration and uses [h], so long calls keep counting hours.
                at.sheet->writeSeconds(at.row, col, static_cast<double>(f.integer()), st.time);
                break;
            case 3:
                at.sheet->writeSeconds(at.row, col, static_cast<double>(f.integer()), st.duration);
                break;
            case 6:
                at.sheet->writeNumber(at.row, col, f.real(), st.general);
                break;
            case 12:
                // Outgoing calls show their value; incoming ones their ring time in seconds.
                at.sheet->writeNumber(at.row, col, f.real(), job.reportType == 0 ? st.money : st.general);
                break;
            default:
                at.sheet->writeText(at.row, col, f.text(), st.left);
                break;
            }
        }
    }
    if (series.sheetCount() == 0)
        series.nextRow();  // a result without rows still gets its heading
    book.save();
}

}  // namespace

std::string moneyFormat()
{
    std::string currency = currencyString();
    while (!currency.empty() && currency.front() == ' ')
        currency.erase(currency.begin());
    std::string quoted;
    for (const char c : currency)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    const std::string sign = currency.empty() ? "" : " \"" + quoted + "\"";
    return "_-* 0.00" + sign + "_-;-* 0.00" + sign + "_-;_-@_-";
}

void writeQueryWorkbooks(Database& db, const QueryJob& job, const std::vector<SummaryRow>& summary,
                         const std::string& detailTable)
{
    // Both workbooks go to docDir/tmp, which is made if it is missing; when it cannot be made, the
    // function throws with its error text.
    const std::string tmp = paths::joinPath(job.docDir, "tmp");
    if (const FsResult made = paths::ensureFolder(tmp); !made)
        throw std::runtime_error(made.error);
    const std::string& id = job.session->id;
    writeSummary(db, job, summary, paths::joinPath(tmp, "sum" + id + ".xls"));
    writeDetail(db, job, detailTable, paths::joinPath(tmp, "det" + id + ".xls"));
}

void writeDensityWorkbook(const std::string& path, const DensityCounts& counts, const Date& firstDay)
{
    xls::Workbook book(path);
    book.addFont({"MS Sans Serif", 10, false, false, xls::Color::Automatic});
    const int day = book.addStyle({.numberFormat = "MM.DD", .align = HAlign::Right});
    const int slot = book.addStyle({.numberFormat = "h:mm", .align = HAlign::Right});
    const int number = book.addStyle({.align = HAlign::Right});
    xls::Sheet& sheet = book.addSheet("Hívássűrűség");
    // Row 0 carries the dates from firstDay on in columns 1..kDensityDays, and column 0 carries
    // each slot's start time.
    for (int d = 0; d < kDensityDays; ++d)
        sheet.writeDate(0, d + 1, firstDay.addDays(d), day);
    const int slots = counts.slotCount();
    for (int l = 0; l < slots; ++l) {
        // Row l+1 starts its slot at 86400 * l / slots seconds into the day: with 48 slots, l = 3
        // gives 5400 s, shown as 1:30.
        sheet.writeSeconds(l + 1, 0, 86400.0 * l / slots, slot);
        for (int d = 0; d < kDensityDays; ++d)
            sheet.writeNumber(l + 1, d + 1, counts.at(d, l), number);
    }
    book.save();
}

}  // namespace klv::web
