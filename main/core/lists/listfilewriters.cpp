/*
 * Writes the rows of a list table to a dBase, fixed-width text, Excel or HTML file in the list
 * folder, and returns the path written. Each writer walks the table in rowid order through Rows
 * and looks up each field in fileColumns for its output name, value kind and widths. A field
 * missing from that map becomes a 20-wide text column. Values become text through listFileText:
 * time fields as h:mm:ss, numbers and dates unchanged, other fields through the lookups when the
 * source has them. The text and HTML files go through AtomicFile and are committed only after the
 * last row.
 */
#include "main/core/lists/listfilewriters.h"

#include "common/displaytext.h"
#include "common/markuptext.h"
#include "common/money.h"
#include "common/utf8text.h"
#include "main/core/lists/listcolumns.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/atomicfile.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"
#include "platform/text/ascii.h"
#include "platform/xls/sheetseries.h"
#include "platform/xls/workbook.h"

#include <cmath>
#include <map>
#include <optional>

namespace klv::lists {

namespace {

// Per list field: the output name, the class of its values, the dBase column and the text width.
enum class Kind { Text, Date, SmallInt, Float };
// dbfWidth sets the dBase width of text columns and the Excel width of text fields; textWidth is
// the padding width in the text file, where 0 means no padding.
struct FileColumn {
    const char* name;
    Kind kind;
    int dbfWidth;
    int textWidth;
};
const std::map<std::string, FileColumn>& fileColumns()
{
    // Built once; keys are upper case because fileColumn upper-cases the field before the lookup.
    static const std::map<std::string, FileColumn> columns = {
        {"EXT", {"Mellek", Kind::Text, 26, 6}},
        {"DDATE", {"Datum", Kind::Date, 8, 10}},
        {"START", {"Start", Kind::Text, 10, 5}},
        {"DUR", {"Tartam", Kind::Text, 10, 8}},
        {"CALLED", {"Hivott", Kind::Text, 16, 16}},
        {"CO", {"Fovonal", Kind::Text, 12, 12}},
        {"IMP", {"Impulzus", Kind::SmallInt, 6, 0}},
        {"TRF", {"Atadas", Kind::Text, 6, 6}},
        {"PIN", {"Pinkod", Kind::Text, 30, 30}},
        {"ACC", {"Temakod", Kind::Text, 8, 8}},
        {"AREA", {"Korzet", Kind::Text, 16, 16}},
        {"OFFICIAL", {"Tipus", Kind::Text, 5, 5}},
        {"N_VAL", {"Netto", Kind::Float, 20, 20}},
        {"EXTCLASS", {"Ktgh", Kind::Text, 6, 6}},
        {"OUT", {"Irany", Kind::Text, 1, 1}},
        {"NOD", {"NOD", Kind::Text, 2, 2}},
        {"DK", {"DK", Kind::Text, 4, 4}},
    };
    return columns;
}

const FileColumn& fileColumn(const std::string& field)
{
    // Its empty name makes WriteDbaseList use the field's own name.
    static const FileColumn other{"", Kind::Text, 20, 0};
    const auto it = fileColumns().find(asciiUppered(field));
    return it == fileColumns().end() ? other : it->second;
}

bool isNumberField(const std::string& f) { return f == "N_VAL" || f == "IMP"; }
// RING is not in the column map, so it is written as an "other" text column but still shown as a
// time.
bool isTimeField(const std::string& f) { return f == "START" || f == "DUR" || f == "RING"; }

// "h:mm:ss"; a negative value (summary rows) as it stands.
std::string hmsText(const std::string& value)
{
    if (value.empty())
        return {};
    // strtod gives 0 for non-numeric text, which prints as "0:00:00".
    const double v = std::strtod(value.c_str(), nullptr);
    // Summary rows carry negative START marks, and these are kept unchanged.
    if (v < 0)
        return value;
    // Rounded to whole seconds. Example: 3725.4 becomes 3725, then 3725/3600 = 1 hour, 3725/60 %
    // 60 = 2 minutes and 3725 % 60 = 5 seconds, giving "1:02:05".
    const long long s = std::llround(v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string spaces(size_t n) { return std::string(n, ' '); }

// Walks the list rows; each row's fields by name.
class Rows {
public:
    // Columns are indexed by upper-cased name, so lookups ignore case; if two names match, the
    // later column wins.
    explicit Rows(const ListFileSource& s)
        : source_(s), st_(s.db.prepare("SELECT * FROM " + quotedTable(s.table) + " ORDER BY rowid"))
    {
        for (int c = 0; c < st_.columnCount(); ++c)
            index_[asciiUppered(st_.columnName(c))] = c;
    }
    bool next() { return st_.next(); }
    // A field the table lacks reads as an empty string rather than failing.
    std::string raw(const std::string& field) const
    {
        const auto it = index_.find(asciiUppered(field));
        return it == index_.end() ? std::string() : st_.field(it->second).text();
    }
    std::optional<double> number(const std::string& field) const
    {
        const auto it = index_.find(asciiUppered(field));
        // nullopt for a missing column or a NULL value, so the writers leave the cell empty
        // instead of writing 0.
        if (it == index_.end() || st_.field(it->second).isNull())
            return std::nullopt;
        return st_.field(it->second).real();
    }
    std::optional<Date> date(const std::string& field) const
    {
        const auto it = index_.find(asciiUppered(field));
        return it == index_.end() ? std::nullopt : st_.field(it->second).date();
    }
    std::string text(const std::string& field) const
    {
        // Lets listFileText read other fields of the same row when it looks up a text.
        const RecordFieldText record = [this](std::string_view f) { return raw(std::string(f)); };
        return listFileText(field, raw(field), record, source_);
    }

private:
    static std::string quotedTable(const std::string& table)
    {
        // A name that already contains a quote is passed through as given.
        return table.find('"') != std::string::npos ? table : quoteIdent(table);
    }
    const ListFileSource& source_;
    Statement st_;
    std::map<std::string, int> index_;
};

std::string padded(const std::string& text, size_t width, bool left)
{
    // Measured in UTF-8 characters, not bytes. Longer texts are not cut; e.g. "ab" at width 5
    // padded left becomes "ab   ".
    const size_t length = utf8Length(text);
    if (length >= width)
        return text;
    return left ? text + spaces(width - length) : spaces(width - length) + text;
}

// The file, or FileError.
void writeAll(AtomicFile& file, const std::string& bytes)
{
    if (!file.write(bytes))
        throw FileError(file.error());
}

void commit(AtomicFile& file)
{
    if (const FsResult done = file.commit(); !done)
        throw FileError(done.error);
}

}  // namespace

std::string listFileText(const std::string& field, const std::string& value, const RecordFieldText& record,
                         const ListFileSource& source)
{
    // Time fields are checked first, so they come out as h:mm:ss even when the source has no
    // lookups.
    if (isTimeField(field))
        return hmsText(value);
    if (field == "N_VAL" || field == "IMP" || field == "DDATE" || !source.lookups)
        return value;
    return TblGetTexto(field, value, record, source.options, *source.lookups, source.texts);
}

std::string WriteDbaseList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName)
{
    const std::string path = lstFolder + baseName + ".dbf";
    std::vector<DbaseField> fields;
    for (const ListFileColumn& c : source.columns) {
        const FileColumn& f = fileColumn(c.field);
        // The dBase type follows the column kind: date D 8, whole number N 6, money N 20.4, and
        // otherwise a C column of dbfWidth.
        if (f.kind == Kind::Date)
            fields.push_back({f.name, 'D', 8, 0});
        else if (f.kind == Kind::SmallInt)
            fields.push_back({f.name, 'N', 6, 0});
        else if (f.kind == Kind::Float)
            fields.push_back({f.name, 'N', 20, 4});
        else
            fields.push_back({*f.name ? f.name : c.field, 'C', f.dbfWidth, 0});
    }
    DbaseWriter dbf(path, fields);
    Rows rows(source);
    while (rows.next()) {
        dbf.addRow();
        // Cells are set by position, which matches the field order built above from the same
        // columns.
        for (size_t i = 0; i < source.columns.size(); ++i) {
            const std::string& field = source.columns[i].field;
            const int at = static_cast<int>(i);
            const FileColumn& f = fileColumn(field);
            if (f.kind == Kind::Date) {
                if (const auto d = rows.date(field))
                    dbf.setDate(at, *d);
                else
                    dbf.setNull(at);
            } else if (f.kind == Kind::SmallInt || f.kind == Kind::Float) {
                if (const auto n = rows.number(field))
                    dbf.setNumber(at, *n);
                else
                    dbf.setNull(at);
            } else {
                dbf.setText(at, rows.text(field));
            }
        }
    }
    dbf.commit();
    return path;
}

std::string WriteTextList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName)
{
    const std::string path = lstFolder + baseName + ".txt";
    AtomicFile file(path);
    if (!file.isOpen())
        throw FileError(file.error());
    std::string title;
    for (const ListFileColumn& c : source.columns) {
        const FileColumn& f = fileColumn(c.field);
        // Headings of text columns are padded on the right, all others on the left, as in the rows
        // below.
        title += padded(c.label, static_cast<size_t>(f.textWidth), f.kind == Kind::Text) + "|";
    }
    // The underline has as many '=' as the heading has characters.
    writeAll(file, title + "\r\n" + std::string(utf8Length(title), '=') + "\r\n");
    Rows rows(source);
    while (rows.next()) {
        std::string line;
        for (const ListFileColumn& c : source.columns) {
            const FileColumn& f = fileColumn(c.field);
            std::string text = rows.text(c.field);
            if (c.field == "START")
                text = cutUtf8Bytes(text, 5);
            if (f.kind == Kind::Date) {
                const auto d = rows.date(c.field);
                text = d ? DateToStr(*d) : std::string();
            } else if (f.kind == Kind::Float && !text.empty()) {
                // Money values are shown with two decimals.
                text = formatFixed(std::strtod(text.c_str(), nullptr), 2);
            }
            // Texts stored as text are padded on the right, the others on the left.
            line += padded(text, static_cast<size_t>(f.textWidth), f.kind == Kind::Text && !isTimeField(c.field)) + "|";
        }
        writeAll(file, line + "\r\n");
    }
    // The file ends with an empty line.
    writeAll(file, "\r\n");
    commit(file);
    return path;
}

std::string WriteExcelList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName)
{
    const std::string path = lstFolder + baseName + ".xls";
    xls::Workbook book(path);
    const int regular = book.addFont({"MS Sans Serif", 10, false});
    const int bold = book.addFont({"MS Sans Serif", 10, true});
    const int head = book.addStyle({bold, "General", xls::HAlign::General, true});
    const int text = book.addStyle({regular, "General", xls::HAlign::Left});
    const int money = book.addStyle({regular, "#,##0.00", xls::HAlign::Right});
    const int time = book.addStyle({regular, "[h]:mm:ss", xls::HAlign::Right});
    const int date = book.addStyle({regular, "yyyy.mm.dd", xls::HAlign::Right});
    const int whole = book.addStyle({regular, "General", xls::HAlign::Right});
    // The callback writes the heading row and the column widths on each sheet the series opens.
    xls::SheetSeries sheets(book, baseName, 1, [&](xls::Sheet& sheet) {
        for (size_t i = 0; i < source.columns.size(); ++i) {
            const std::string& field = source.columns[i].field;
            const FileColumn& f = fileColumn(field);
            const int col = static_cast<int>(i);
            sheet.writeText(0, col, source.columns[i].label, head);
            const bool textField = f.kind == Kind::Text && !isTimeField(field);
            // Text columns get their dBase width but at least 4; time and date columns get 10,
            // number columns 15.
            sheet.setColumnWidth(col,
                                 textField                                          ? std::max(f.dbfWidth, 4)
                                     : (isTimeField(field) || f.kind == Kind::Date) ? 10
                                                                                    : 15);
        }
    });
    Rows rows(source);
    while (rows.next()) {
        const xls::SheetSeries::Place at = sheets.nextRow();
        for (size_t i = 0; i < source.columns.size(); ++i) {
            const std::string& field = source.columns[i].field;
            const FileColumn& f = fileColumn(field);
            const int col = static_cast<int>(i);
            if (isTimeField(field)) {
                const auto n = rows.number(field);
                // Negative time marks of summary rows and missing values become blank cells in the
                // time style.
                if (n && *n >= 0)
                    at.sheet->writeSeconds(at.row, col, *n, time);
                else
                    at.sheet->writeBlank(at.row, col, time);
            } else if (f.kind == Kind::Date) {
                if (const auto d = rows.date(field))
                    at.sheet->writeDate(at.row, col, *d, date);
                else
                    at.sheet->writeBlank(at.row, col, date);
            } else if (f.kind == Kind::Float || f.kind == Kind::SmallInt) {
                if (const auto n = rows.number(field))
                    at.sheet->writeNumber(at.row, col, *n, f.kind == Kind::Float ? money : whole);
                else
                    at.sheet->writeBlank(at.row, col, whole);
            } else {
                at.sheet->writeText(at.row, col, rows.text(field), text);
            }
        }
    }
    if (sheets.sheetCount() == 0)
        sheets.nextRow();  // an empty list still gets its heading
    // Written only after every row is in.
    book.save();
    return path;
}

std::string WriteHtmlList(const ListFileSource& source, const std::string& lstFolder, const std::string& baseName)
{
    const std::string path = lstFolder + baseName + ".html";
    // Every text is escaped before its spaces become non-breaking ones.
    const auto cellText = [](const std::string& s) {
        if (s.empty())
            return std::string("&nbsp;");
        std::string out;
        for (char c : escapeMarkup(s))
            out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
        return out;
    };
    AtomicFile file(path);
    if (!file.isOpen())
        throw FileError(file.error());
    writeAll(file,
             "<html><head><meta charset=\"utf-8\"><title>" + escapeMarkup(baseName + ".html")
                 + "</title></head><body><table border=1>\r\n<tr>\r\n");
    // Headings of the N_VAL and IMP columns are aligned right, like their values.
    for (const ListFileColumn& c : source.columns)
        writeAll(file,
                 std::string(isNumberField(c.field) ? "<th align=\"right\">" : "<th>") + cellText(c.label)
                     + "</th>\r\n");
    writeAll(file, "</tr>\r\n");
    Rows rows(source);
    while (rows.next()) {
        std::string line = "<tr>\r\n";
        for (const ListFileColumn& c : source.columns) {
            std::string text = rows.text(c.field);
            // Only DDATE is reformatted with DateToStr; other fields keep their listFileText form.
            if (c.field == "DDATE") {
                const auto d = rows.date(c.field);
                text = d ? DateToStr(*d) : std::string();
            }
            line +=
                std::string(isNumberField(c.field) ? "<td align=\"right\">" : "<td>") + cellText(text) + "</td>\r\n";
        }
        writeAll(file, line + "</tr>\r\n");
    }
    writeAll(file, "</table></body>\r\n");
    commit(file);
    return path;
}

}  // namespace klv::lists
