// Fixed-width text: every column padded to its widest value and followed by "|".

#include "common/fieldtext.h"
#include "common/utf8text.h"
#include "export/core/listcursor.h"
#include "export/core/listexport.h"
#include "export/core/listsource.h"
#include "export/core/listtotals.h"

#include <algorithm>

namespace klv::exporter {

namespace {

// A cell as the listing shows it: one blank where a time or the date stays empty.
std::string cellText(const ListCursor& rows, const ExportColumn& c)
{
    // Text columns show names in place of codes, with a trunk port shown as "[port] number".
    if (!c.isNumeric())
        return rows.text(c);
    std::string text = rows.numberText(c, true);
    if (text.empty() && (c.kind == ColumnKind::Time || c.kind == ColumnKind::Date))
        text = " ";
    return text;
}

// Number cells are padded as Other and text cells as Character; PadFieldText decides how each kind
// is aligned.
FieldKind padding(const ExportColumn& c) { return c.isNumeric() ? FieldKind::Other : FieldKind::Character; }

}  // namespace

void ExportTXT(const ExportRequest& request)
{
    ListSource source(request);
    const ExportColumns& columns = source.columns;

    // First pass: the widths.
    std::vector<int> widths;
    // Widths are counted in characters rather than bytes, so accented headings and values line up.
    for (const ExportColumn& c : columns.shown)
        widths.push_back(static_cast<int>(utf8Length(c.heading)));
    int64_t calls = 0;
    {
        // The scope ends the first cursor before the second walks the table again. Both passes
        // must give the same cell texts, or the "|" separators would not line up.
        ListCursor rows(source, request);
        while (rows.next()) {
            // Only dated calls count toward the totals; summary and structure rows do not.
            calls += rows.isDatedCall() ? 1 : 0;
            for (size_t i = 0; i < columns.shown.size(); ++i)
                widths[i] = std::max(widths[i], static_cast<int>(utf8Length(cellText(rows, columns.shown[i]))));
        }
    }

    AtomicFile out(request.target);
    requireOpen(out);
    out.write(request.header + "\r\n");
    std::string line;
    for (size_t i = 0; i < columns.shown.size(); ++i)
        line += PadFieldText(padding(columns.shown[i]), widths[i], columns.shown[i].heading) + "|";
    out.write(line + "\r\n");
    // The rule of "=" under the headings is as long as the heading line, in characters.
    out.write(std::string(utf8Length(line), '=') + "\r\n");

    ListCursor rows(source, request);
    while (rows.next()) {
        line.clear();
        for (size_t i = 0; i < columns.shown.size(); ++i)
            line += PadFieldText(padding(columns.shown[i]), widths[i], cellText(rows, columns.shown[i])) + "|";
        // A failed write stops the rows, and commitOrThrow then reports the failure instead of
        // renaming the file.
        if (!out.write(line + "\r\n"))
            break;
    }

    // The blank line and the totals appear only for a desktop request.
    const auto totals = listTotals(request, calls);
    if (!totals.empty())
        out.write("\r\n");
    for (const TotalLine& t : totals)
        out.write(t.line() + "\r\n");

    commitOrThrow(out);
}

}  // namespace klv::exporter
