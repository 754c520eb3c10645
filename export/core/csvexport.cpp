// Semicolon-separated text: character columns in double quotes, numbers bare.

#include "export/core/listcursor.h"
#include "export/core/listexport.h"
#include "export/core/listsource.h"
#include "export/core/listtotals.h"
#include "platform/text/delimited.h"

namespace klv::exporter {

namespace {

// Writes the list as semicolon-separated UTF-8 text: a byte order mark, a heading line, one line
// per row of the table, then a blank line and the total lines. The file goes through an AtomicFile
// and is committed only at the end, and a failed row write stops the rows. Character values are
// quoted by quotedText, while numbers stay bare.
std::string quotedText(std::string text) { return delimitedValue(inertText(std::move(text)), ';', true); }

}  // namespace

void ExportCSV(const ExportRequest& request)
{
    ListSource source(request);
    const ExportColumns& columns = source.columns;

    AtomicFile out(request.target);
    requireOpen(out);
    // The byte order mark tells spreadsheet programs that the text is UTF-8.
    out.write("\xEF\xBB\xBF");

    // Every value but one of the table's last field is followed by ";".
    auto separatorAfter = [&](const ExportColumn& c) { return c.index + 1 < columns.fieldCount ? ";" : ""; };
    std::string line;
    // Headings of numeric columns are written without quotes, like their values.
    for (const ExportColumn& c : columns.shown) {
        line += c.isNumeric() ? delimitedValue(inertText(c.heading), ';', false) : quotedText(c.heading);
        // If the table's last field is hidden, the last shown value still gets a ";". With 17
        // fields, index 16 gets none and index 15 gets one.
        line += separatorAfter(c);
    }
    out.write(line + "\r\n");

    ListCursor rows(source, request);
    int64_t calls = 0;
    while (rows.next()) {
        // The count of dated calls is handed to listTotals for the total lines.
        calls += rows.isDatedCall() ? 1 : 0;
        line.clear();
        for (const ExportColumn& c : columns.shown) {
            if (!c.isNumeric()) {
                line += quotedText(rows.text(c));
            } else {
                // An empty date or time (a null field, or a negative time) becomes a single blank;
                // other empty numbers stay empty.
                std::string text = rows.numberText(c, false);
                if (text.empty() && (c.kind == ColumnKind::Time || c.kind == ColumnKind::Date))
                    text = " ";
                line += text;
            }
            line += separatorAfter(c);
        }
        if (!out.write(line + "\r\n"))
            break;
    }

    const auto totals = listTotals(request, calls);
    if (!totals.empty())
        out.write("\r\n");
    for (const TotalLine& t : totals)
        out.write(quotedText(t.label) + ";" + (t.money ? storedNumberText(t.value) : t.text) + ";\r\n");

    commitOrThrow(out);
}

}  // namespace klv::exporter
