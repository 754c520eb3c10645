/*
 * Writes the statistics exports through LineWriter. Its constructor opens an AtomicFile and writes
 * the HTML head, line formats one row of fields, and finish writes the HTML tail and commits. The
 * file is committed only in finish, so each export must call it last. An exception before that
 * leaves nothing committed. The format comes from the path's extension.
 */
#include "main/core/statistics/statisticsexport.h"

#include "common/markuptext.h"
#include "platform/fs/atomicfile.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace klv::statistics {

namespace {

// Writes lines of fields in one of the three formats.
class LineWriter {
public:
    // An open failure throws with the file's own error text before anything is written.
    LineWriter(const std::string& path, ExportFormat format) : file_(path), format_(format)
    {
        if (!file_.isOpen())
            throw std::runtime_error(file_.error());
        if (format_ == ExportFormat::Html)
            file_.write("<html><head></head><body><table border=1>\r\n");
    }

    void line(const std::vector<std::string>& fields)
    {
        std::string out;
        if (format_ == ExportFormat::Html) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string& f = fields[i];
                out += i == 0 ? "<tr><td>" : "<td>";
                // Empty and single-space fields become &nbsp; so the HTML cell still shows. The
                // free cells of the busy grid (' ') take this path.
                out += f.empty() || f == " " ? std::string("&nbsp;") : escapeMarkup(f);
                out += "</td>";
            }
            out += "</tr>";
        } else {
            // Txt is tab-separated, and only Csv uses a comma.
            const char sep = format_ == ExportFormat::Csv ? ',' : '\t';
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i)
                    out += sep;
                out += quoted(fields[i], sep);
            }
        }
        raw(out);
    }

    // A line written as it stands (the headers of fixed text).
    void raw(const std::string& text) { file_.write(text + "\r\n"); }

    // Must be the last call. A failed commit throws with its reason.
    void finish()
    {
        if (format_ == ExportFormat::Html)
            file_.write("</table></body></html>\r\n");
        const FsResult r = file_.commit();
        if (!r)
            throw std::runtime_error(r.error);
    }

    ExportFormat format() const { return format_; }

private:
    // A field that holds the separator, a quote or a line break is quoted, its quotes doubled.
    static std::string quoted(const std::string& f, char sep)
    {
        // Only such fields are quoted. With ',' as separator, a,b becomes "a,b". Text holding a
        // quote is quoted with each inner quote doubled, so 5" becomes "5""".
        if (f.find_first_of(std::string{sep, '"', '\r', '\n'}) == std::string::npos)
            return f;
        std::string q = "\"";
        for (char c : f)
            q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    }

    AtomicFile file_;
    ExportFormat format_;
};

// Returns the extension with its dot, lowercased: "Report.CSV" gives ".csv". A dot before the last
// slash belongs to a folder, so "dir.v2/file" gives an empty string and thus Txt.
std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

ExportFormat exportFormatOf(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".csv")
        return ExportFormat::Csv;
    if (ext == ".html")
        return ExportFormat::Html;
    // Only ".html" selects HTML, so ".htm" is written as tab-separated text.
    return ExportFormat::Txt;
}

std::string timeUnitWord(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::YearMonth:
        return "Honap";
    case TimeUnit::MonthDay:
        return "Nap";
    case TimeUnit::DayHour:
        break;
    }
    // DayHour, and any value outside the three cases, gives the hour word.
    return "Ora";
}

void exportBusyGrid(const std::string& path, const BusyTable& table, TimeUnit unit)
{
    LineWriter out(path, exportFormatOf(path));
    std::vector<std::string> fields;
    for (int c = 0; c <= kMinutesPerDay; ++c) {
        fields.assign(1, c == 0 ? timeUnitWord(unit) : minuteTime(c));
        for (int r = 0; r < table.rowCount(); ++r)
            fields.push_back(c == 0 ? table.unit(r).code : std::string(1, table.cellState(r, c - 1)));
        out.line(fields);
    }
    out.finish();
}

void exportBusyCounts(const std::string& path, const BusyTable& table)
{
    const ExportFormat format = exportFormatOf(path);
    LineWriter out(path, format);
    // In CSV the header is written raw, so its ", " separators keep their space. The other formats
    // pass it through line. Month mode always has 31 day columns, whatever the month's length.
    const char* head = "Idöpont";
    if (table.dayMode()) {
        if (format == ExportFormat::Csv)
            out.raw(std::string(head) + ", Hivások darabszáma");
        else
            out.line({head, "Hivások darabszáma"});
    } else if (format == ExportFormat::Csv) {
        // The header of the month keeps its ", " between the day numbers.
        std::string h = head;
        for (int d = 1; d <= 31; ++d)
            h += ", " + std::to_string(d);
        out.raw(h);
    } else {
        std::vector<std::string> h{head};
        for (int d = 1; d <= 31; ++d)
            h.push_back(std::to_string(d));
        out.line(h);
    }
    std::vector<std::string> fields;
    // Unlike the grid, each counts line is labelled by its own minute, so line m=0 reads 00:00:00.
    for (int m = 0; m < kMinutesPerDay; ++m) {
        fields.assign(1, minuteTime(m));
        const int days = table.dayMode() ? 1 : 31;
        for (int d = 1; d <= days; ++d)
            fields.push_back(std::to_string(table.counter(m, d)));
        out.line(fields);
    }
    out.finish();
}

void exportTrafficValues(const std::string& path, const std::vector<SlotValues>& rows,
                         const std::vector<std::string>& units, TimeUnit unit)
{
    LineWriter out(path, exportFormatOf(path));
    std::vector<std::string> fields{timeUnitWord(unit)};
    fields.insert(fields.end(), units.begin(), units.end());
    out.line(fields);
    // There are always 31 slot lines, starting at slot 1. Values are truncated toward zero, so
    // 12.7 is written as 12. A unit with no row of its own writes 0; when rows holds one
    // accumulated row, only the first unit column gets values.
    for (size_t s = 1; s <= 31; ++s) {
        fields.assign(1, std::to_string(s));
        for (size_t u = 0; u < units.size(); ++u)
            fields.push_back(std::to_string(u < rows.size() ? static_cast<long long>(std::trunc(rows[u][s])) : 0LL));
        out.line(fields);
    }
    out.finish();
}

}  // namespace klv::statistics
