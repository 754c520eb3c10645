/*
 * Turns what an item view shows into rows of text and prints them as monospaced lines.
 * gridPrintData reads the header titles, the field name behind each column and the display text of
 * every row or only the selected ones, masking PIN cells. printGrid then sizes each column from
 * that data, lets print::fitColumns choose a font scale and the bands of columns, and splits the
 * rows into page chunks with print::pageRows. Each chunk is printed once per band, so one page
 * holds one chunk of rows for one band of columns, and gridLine pads and cuts every line.
 */
#include "main/ui/tables/gridprint.h"

#include "main/core/print/printpage.h"
#include "platform/grid/storetablemodel.h"
#include "platform/print/printlayout.h"
#include "platform/words/wordtable.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace klv {

namespace {

// Goes in front of the title, the header and every row. bandLine adds it after gridLine has cut
// the line to chars, so a printed line can be up to chars + 4 characters long.
constexpr const char* kIndent = "    ";
constexpr const char* kMaskedPin = "********";

// Counts QString UTF-16 units, not bytes, so an accented letter such as "á" (two bytes in UTF-8)
// counts as one character, the same way leftJustified pads it in gridLine.
int textLength(const std::string& s) { return static_cast<int>(QString::fromStdString(s).size()); }

}  // namespace

bool gridHasSelection(QAbstractItemView& grid)
{
    // A view without a selection model counts as having no selection.
    return grid.selectionModel() && !grid.selectionModel()->selectedRows().isEmpty();
}

GridPrintData gridPrintData(QAbstractItemView& grid, bool selectedOnly, bool pinMask)
{
    GridPrintData data;
    QAbstractItemModel* model = grid.model();
    if (!model)
        return data;
    // A column whose model gives no FieldNameRole value uses its display title as its field name,
    // so a column titled "PIN" is masked as well.
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c) {
        const std::string title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
        QVariant field = model->headerData(c, Qt::Horizontal, StoreTableModel::FieldNameRole);
        data.titles.push_back(title);
        data.fields.push_back(field.isValid() ? field.toString().toStdString() : title);
    }
    std::vector<int> rows;
    // Selected rows at or past rowCount are dropped, and the set keeps a row that is selected in
    // several ranges from printing twice. Rows keep the order in which selectedRows returns them.
    if (selectedOnly && grid.selectionModel()) {
        std::set<int> seen;
        for (const QModelIndex& index : grid.selectionModel()->selectedRows())
            if (index.row() < model->rowCount() && seen.insert(index.row()).second)
                rows.push_back(index.row());
    } else {
        for (int r = 0; r < model->rowCount(); ++r)
            rows.push_back(r);
    }
    for (int r : rows) {
        std::vector<std::string> cells;
        for (int c = 0; c < columns; ++c) {
            std::string text = model->data(model->index(r, c), Qt::DisplayRole).toString().toStdString();
            // Only a non-empty cell is masked, so a blank PIN stays blank on paper.
            if (pinMask && data.fields[c] == "PIN" && !text.empty())
                text = kMaskedPin;
            cells.push_back(std::move(text));
        }
        data.rows.push_back(std::move(cells));
    }
    return data;
}

std::string gridLine(const std::vector<std::string>& cells, const std::vector<int>& widths, int lineWidth)
{
    QString line;
    for (size_t i = 0; i < cells.size(); ++i) {
        // A cell that has no width gets width 0, so it prints as its text and one blank.
        const int width = i < widths.size() ? widths[i] : 0;
        line += QString::fromStdString(cells[i]).leftJustified(width + 1, QLatin1Char(' '));
    }
    // Example: cells "ab" and "c" with widths 3 and 1 give "ab  " + "c " = "ab  c " (6
    // characters); a lineWidth of 4 cuts this to "ab  ". A negative lineWidth is taken as 0 and
    // gives an empty line.
    return line.left(std::max(lineWidth, 0)).toStdString();
}

int printGrid(QPagedPaintDevice& device, const std::string& title, const GridPrintData& data, bool emptyLineAfterBreak)
{
    QPainter painter;
    // A device that cannot be painted on throws, so the caller gets no page count.
    if (!painter.begin(&device))
        throw std::runtime_error(
            WordTable{{"@cNoStart", "A nyomtatás nem indítható.", "The printer could not be started.", ""}}.text(
                "@cNoStart"));
    QFont nominal = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    nominal.setStyleHint(QFont::Monospace);
    nominal.setFixedPitch(true);
    nominal.setPointSize(10);
    // The page less what printers cannot print.
    const QRect page = print::printArea(device, QMarginsF()).toRect();
    // Drawing coordinates start at the corner of the printable area, so y = 0 below is its first
    // line.
    painter.translate(page.topLeft());
    // Example: a printable width of 4800 device units and an "X" advance of 60 give 80 − 5 = 75
    // characters. The max keeps a zero advance from dividing by zero.
    const int lineWidth =
        page.width() / std::max(1, QFontMetrics(nominal, &device).horizontalAdvance(QLatin1Char('X'))) - 5;

    // Columns in characters: each as wide as its title and its longest cell, and the blank after
    // it. Not as wide as its field: a long text field (an event's 250 characters) would push the
    // columns after it onto a page of their own while its texts are short.
    std::vector<int> widths;
    for (const std::string& caption : data.titles)
        widths.push_back(textLength(caption));
    for (const std::vector<std::string>& row : data.rows)
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], textLength(row[c]));
    // Each column needs its width plus one blank, the same padding gridLine adds.
    std::vector<double> needs;
    for (int w : widths)
        needs.push_back(w + 1);
    // fitColumns may shrink the font only down to the readable scale for size 10. Columns that
    // still do not fit are split into bands, and repeated = 1 is passed for every band.
    const print::ColumnFit fit = print::fitColumns(needs,
                                                   {.available = static_cast<double>(std::max(lineWidth, 1)),
                                                    .minScale = print::readableScale(10),
                                                    .repeated = 1});
    const QFont normal = print::scaledFont(nominal, fit.scale, &device);
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetrics metrics(normal, &device);
    // The characters a line holds at the font chosen.
    const int chars = static_cast<int>(std::max(lineWidth, 1) / fit.scale);
    const int lineHeight = metrics.lineSpacing();
    int y = 0;

    const auto printLine = [&](const std::string& text, const QFont& font) {
        painter.setFont(font);
        painter.drawText(0, y + metrics.ascent(), QString::fromStdString(text));
        y += lineHeight;
    };
    // Takes this band's columns out of a full row by their index in the whole column list. A row
    // shorter than the column list prints an empty cell there.
    const auto bandLine = [&](const print::ColumnBand& band, const std::vector<std::string>& cells) {
        std::vector<std::string> shown;
        std::vector<int> shownWidths;
        for (const print::PlacedColumn& p : band) {
            shown.push_back(p.column < cells.size() ? cells[p.column] : std::string());
            shownWidths.push_back(widths[p.column]);
        }
        return kIndent + gridLine(shown, shownWidths, chars);
    };

    // Rows per page: the first under the blank line, the title and the header; the others under
    // the blank line and the header (and the empty line).
    const int linesPerPage = std::max(1, page.height() / std::max(1, lineHeight));
    const std::vector<print::RowRange> pages = print::pageRows(static_cast<int64_t>(data.rows.size()), linesPerPage - 3,
                                                               linesPerPage - 2 - (emptyLineAfterBreak ? 1 : 0));
    int pageCount = 0;
    // Chunks form the outer loop and bands the inner one, so every band of a chunk is printed
    // before the next rows start. A new page is started only before the second and each later
    // page.
    for (size_t chunk = 0; chunk < pages.size(); ++chunk)
        for (const print::ColumnBand& band : fit.bands) {
            if (pageCount++ > 0)
                device.newPage();
            y = 0;
            printLine(" ", normal);
            if (chunk == 0)
                printLine(kIndent + QString::fromStdString(title).left(chars).toStdString(), bold);
            printLine(bandLine(band, data.titles), bold);
            if (chunk > 0 && emptyLineAfterBreak)
                printLine("", normal);
            for (int64_t r = pages[chunk].first; r < pages[chunk].end; ++r)
                printLine(bandLine(band, data.rows[static_cast<size_t>(r)]), normal);
        }
    painter.end();
    // The count is one page per band for every chunk.
    return pageCount;
}

}  // namespace klv
