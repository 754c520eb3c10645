// An HTML page with the list as a table; summary and structure rows in bold, every other row
// shaded.

#include "common/markuptext.h"
#include "common/textreplace.h"
#include "export/core/listcursor.h"
#include "export/core/listexport.h"
#include "export/core/listsource.h"
#include "export/core/listtotals.h"

#include <filesystem>

namespace klv::exporter {

namespace {

// Escaped, and with blanks that the browser keeps.
std::string cellMarkup(std::string_view text) { return ReplaceAllStr(escapeMarkup(text), " ", "&nbsp;"); }

}  // namespace

// Writes the list as one HTML page through an AtomicFile. The page has a head titled with the
// target's file name and a style block, then the request's header as a heading with each CR LF
// turned into a break. After that come a heading row, one table row per row of the table, and the
// total lines below the table. A failed row write stops the rows, and the file is committed only
// at the end. Text cells are escaped and their blanks made non-breaking.
void ExportHTM(const ExportRequest& request)
{
    ListSource source(request);
    const ExportColumns& columns = source.columns;

    AtomicFile out(request.target);
    requireOpen(out);
    out.write("<html><head><meta charset=\"utf-8\"><title>"
              + escapeMarkup(std::filesystem::path(request.target).filename().string()) + "</title>\r\n");
    out.write("<style>\r\n");
    out.write("<!--body,td,a,p{font-family:arial,sans-serif;font-size: 12px;color:#000000;}\r\n");
    out.write("tr.gray{background:#EEEEEE;}tr.fat{font-weight: bold;}//-->\r\n");
    out.write("</style></head>\r\n");
    out.write("<body><h1>" + ReplaceAllStr(escapeMarkup(request.header), "\r\n", "</br>") + "</h1>\r\n");

    std::string line = "<p><table border=0 cellspacing=\"2\" celpadding=\"2\"><tr>";
    for (const ExportColumn& c : columns.shown)
        line += "<th>" + cellMarkup(c.heading) + "</th>";
    out.write(line + "</tr>\r\n");

    ListCursor rows(source, request);
    int64_t calls = 0;
    while (rows.next()) {
        calls += rows.isDatedCall() ? 1 : 0;
        // Summary and structure rows take the bold class. Other rows alternate: odd row numbers
        // are plain and even ones get the gray class.
        if (rows.isSummary() || rows.isStructure())
            line = "<tr class=fat>";
        else
            line = rows.rowNumber() % 2 == 1 ? "<tr>" : "<tr class=gray>";
        for (const ExportColumn& c : columns.shown) {
            if (!c.isNumeric()) {
                line += "<td>" + cellMarkup(rows.text(c)) + "</td>";
                continue;
            }
            // Money and plain numbers show two decimals. An empty value still gets a non-breaking
            // blank, so the cell keeps its place.
            const std::string text = rows.numberText(c, true);
            line += "<td align=\"right\">" + (text.empty() ? std::string("&nbsp;") : cellMarkup(text)) + "</td>";
        }
        if (!out.write(line + "\r\n"))
            break;
    }
    out.write("</tr></table></p><p>\r\n");
    // The dated calls counted above feed the total lines.
    for (const TotalLine& t : listTotals(request, calls))
        out.write(cellMarkup(t.line()) + "<br>\r\n");

    commitOrThrow(out);
}

}  // namespace klv::exporter
