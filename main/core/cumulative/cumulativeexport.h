#pragma once
// Files written from the cumulative-list window: the list it shows, or the cost-limit table,
// as a spreadsheet (xls, Excel 2003 xml), separated text (csv), formatted text (txt) or an HTML
// page. Each file appears under its name only when complete; a failure throws FileError and
// leaves an older file of that name as it was.

#include <cstdint>
#include <string>
#include <vector>

namespace klv::cumulative {

struct CumulativeRow;
struct CostLimitRow;

// How a column's values are written.
enum class ExportKind {
    Text,      // character columns
    Duration,  // seconds: DUR and the four direction durations
    Count,     // the four direction counts
    NetTotal,  // OSSZ
    Money,     // every other number (DB too, except in the spreadsheet, where it is a count)
};

struct ExportField {
    std::string name;  // upper case, as the data set gives it
    std::string caption;
    ExportKind kind = ExportKind::Text;
    int displayWidth = 10;  // characters: the spreadsheet's width of a text column
};

struct ExportRecord {
    std::vector<std::string> texts;  // per field: the text of a text column
    std::vector<double> numbers;     // per field: the value of a number column
    std::string exp;                 // "0" structure, "1" unit, "2" total; empty in the cost-limit table
    int64_t strl = 0;                // tree level: NEV is indented by it
};

struct ExportDataSet {
    std::vector<ExportField> fields;  // the visible fields in display order
    std::vector<ExportRecord> records;
    // The list's display has hidden fields after its visible ones (the cost-limit table none):
    // then every csv field is followed by the separator.
    bool fieldsFollow = false;
};

// The display's fields in their default order: the 24 list columns.
const std::vector<std::string>& listFieldNames();
// The caption of a list field (the same in every language); the name itself for another.
std::string listFieldCaption(const std::string& name);

// The list as the window shows it: the fields named (in that order, ignoring case), VAT (afa)
// and gross (brt) computed with the VAT per cent, a masked PIN as "********" while the PIN
// mask is on.
ExportDataSet listDataSet(const std::vector<CumulativeRow>& rows, const std::vector<std::string>& fields,
                          int vatPercent, bool pinMask);
// The cost-limit table with its calculated columns; captions: key, name, the twelve months,
// budget, sum, average, overrun, in the window's language.
ExportDataSet costLimitDataSet(const std::vector<CostLimitRow>& rows, const std::vector<std::string>& captions);

// A value as the window's grid, the print page and character mode show it: the text, a
// duration as "h:mm:ss", counts (DB too) whole, money with two decimals (no grouping).
std::string gridText(const ExportField& field, const ExportRecord& record, size_t index);

// VAT of a net total as the display computes it: rounded half up to 0.1.
double vatOf(double net, int vatPercent);

// The title lines of the txt export (CR LF after each) and the title of the html page.
std::string listTextTitle(const std::string& madeAt, const std::string& period);
std::string listHtmlTitle(const std::string& madeAt, const std::string& period);
std::string costLimitTextTitle(const std::string& madeAt);
std::string costLimitHtmlTitle(const std::string& madeAt);

void WriteListCsv(const ExportDataSet& data, const std::string& path);
void WriteListTxt(const ExportDataSet& data, const std::string& path, const std::string& title);
void WriteListHtml(const ExportDataSet& data, const std::string& path, const std::string& title);
void WriteListXml(const ExportDataSet& data, const std::string& path);
void WriteListXls(const ExportDataSet& data, const std::string& path);

}  // namespace klv::cumulative
