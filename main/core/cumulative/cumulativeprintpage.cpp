/*
 * Paints a cumulative list's export rows onto a paged device. It measures every cell at the
 * nominal fonts and lets the shared print layout choose a scale and split the columns into bands.
 * It then splits the rows into page chunks and prints each chunk once per band. The title, header
 * and footer are lambdas that share the painter, the running y position and the page counter, so
 * they must be called in the order the loop uses.
 */
#include "main/core/cumulative/cumulativeprintpage.h"

#include "main/core/print/printpage.h"
#include "platform/print/printlayout.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace klv::cumulative {

namespace {

// The margin on the left, and on the other sides, in millimetres.
constexpr double kLeftMarginMm = 1;
constexpr double kMarginMm = 10;

// The same test picks the bold font both when measuring widths and when painting, so measured
// widths match the drawn text.
bool boldRow(const ExportRecord& r) { return r.exp == "0" || r.exp == "2"; }

}  // namespace

// Both the width measurement and the painting use this text, taken from gridText, so they never
// disagree.
QString printCellText(const ExportDataSet& data, size_t row, size_t field)
{
    return QString::fromStdString(gridText(data.fields[field], data.records[row], field));
}

int printCumulativeList(QPagedPaintDevice& device, const ExportDataSet& data,
                        const std::vector<std::string>& costCentres, const PrintTexts& texts,
                        const PrintOptions& options)
{
    QPainter p(&device);
    const QRectF area = print::printArea(device, QMarginsF(kLeftMarginMm, kMarginMm, kMarginMm, kMarginMm));
    const double perMm = print::unitsPerMm(device);
    const QFont regular = options.font;
    QFont bold = options.font;
    bold.setBold(true);
    QFont title = options.font;
    title.setBold(true);
    title.setPointSize(13);
    // The nominal-size line height, used for the title block and the footer; table rows use
    // rowHeight at the fitted scale instead.
    const double lineHeight = QFontMetricsF(bold, &device).height() * 1.25;
    // Each level of the tree indents a name by the font's size.
    const double levelIndent = std::max(1.0, options.font.pointSizeF()) / 72.0 * device.logicalDpiX();

    // The widest text of each column at the nominal font; the captions as the layout breaks them.
    const QFontMetricsF regularMetrics(regular, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    std::vector<double> widths;
    std::vector<QString> captions;
    for (size_t f = 0; f < data.fields.size(); ++f) {
        captions.push_back(QString::fromStdString(data.fields[f].caption));
        double w = 0;
        for (size_t r = 0; r < data.records.size(); ++r) {
            const ExportRecord& rec = data.records[r];
            // Only the NEV column is indented, by strl levels. With a 12 pt font at 96 dpi a level
            // is 12/72*96 = 16 units, so strl 2 adds 32 to that cell's width.
            const double indent = data.fields[f].name == "NEV" ? static_cast<double>(rec.strl) * levelIndent : 0;
            const QFontMetricsF& m = boldRow(rec) ? boldMetrics : regularMetrics;
            w = std::max(w, indent + m.horizontalAdvance(printCellText(data, r, f)));
        }
        widths.push_back(w);
    }
    // widthCorrection is read as 360ths of the paper width and clamped to at least 1. For example,
    // 180 gives half the width; the min below keeps values above 360 from exceeding the paper.
    const double share = std::max(1, options.widthCorrection) / 360.0;
    const print::FittedTable table =
        print::fitTable(captions, bold, widths, regularMetrics.horizontalAdvance(QLatin1Char(' ')) / 2, &device,
                        {.available = std::min(area.width() * share, area.width()),
                         .gap = regularMetrics.horizontalAdvance(QLatin1Char(' ')) * 1.5,
                         .minScale = print::readableScale(options.font.pointSizeF()),
                         .repeated = 2,
                         .stretch = true});
    const print::ColumnFit& fit = table.fit;
    // The rows use the fitted scale, so their height and the level indent shrink with the text.
    const QFont rowRegular = print::scaledFont(regular, fit.scale, &device);
    const QFont rowBold = print::scaledFont(bold, fit.scale, &device);
    const double rowHeight = QFontMetricsF(rowBold, &device).height() * 1.25;
    const double scaledIndent = levelIndent * fit.scale;

    double y = area.top();
    // Advances y past the title, the three text lines and half a line of space; it always uses the
    // nominal fonts.
    auto drawTitle = [&] {
        p.setFont(title);
        const double titleHeight = QFontMetricsF(title, &device).height() * 1.5;
        print::drawCell(p, QRectF(area.left(), y, area.width(), titleHeight), texts.title, Qt::AlignLeft);
        y += titleHeight;
        p.setFont(regular);
        for (const QString& line : {texts.listName, texts.printedAt, texts.period}) {
            print::drawCell(p, QRectF(area.left(), y, area.width(), lineHeight), line, Qt::AlignLeft);
            y += lineHeight;
        }
        y += lineHeight * 0.5;
    };
    auto alignment = [&](size_t f) { return data.fields[f].kind == ExportKind::Text ? Qt::AlignLeft : Qt::AlignRight; };
    auto drawHeader = [&](const print::ColumnBand& band) {
        p.setFont(rowBold);
        for (const print::PlacedColumn& c : band) {
            // A caption on fewer lines than the row sits on its lowest lines.
            const QStringList& lines = table.captions[c.column];
            // For example, with captionLines 3, a one-line caption starts two row heights down.
            double lineTop = y + static_cast<double>(table.captionLines - lines.size()) * rowHeight;
            for (const QString& line : lines) {
                print::drawCell(p, QRectF(area.left() + c.left, lineTop, c.width, rowHeight), line,
                                alignment(c.column));
                lineTop += rowHeight;
            }
        }
        y += rowHeight * table.captionLines;
        p.save();
        // The rule under the captions is 0.2 mm wide (2/10 of a millimetre).
        p.setPen(QPen(Qt::black, 2 * perMm / 10));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.restore();
        // This quarter row is counted in headerHeight below, so rowsIn reserves it.
        y += rowHeight * 0.25;
    };
    int pageNo = 1;
    // The footer sits at the area's bottom whatever y is, so it can be drawn after the rows.
    auto drawFooter = [&] {
        p.setFont(regular);
        print::drawCell(p, QRectF(area.left(), area.bottom() - lineHeight, area.width(), lineHeight),
                        texts.pageWord + " " + QString::number(pageNo), Qt::AlignRight);
    };

    // The rows that fit under the title and the header, and under the header alone.
    const double titleTop = area.top();
    drawTitle();
    const double tableTop = y;
    // The rows stop 1.5 lines above the area's bottom, leaving room for the footer.
    const double bottom = area.bottom() - lineHeight * 1.5;
    const double headerHeight = rowHeight * (table.captionLines + 0.25);
    // Whole rows only, truncated. For example, 500 units of height, a 60-unit header and 20-unit
    // rows give (500-60)/20 = 22 rows.
    const auto rowsIn = [&](double top) { return static_cast<int>((bottom - top - headerHeight) / rowHeight); };
    // A forced page break only happens in per-cost-centre mode, where a row's cost centre differs
    // from the one before; rows past the end of costCentres never force one.
    const auto breakBefore = [&](int64_t r) {
        const auto row = static_cast<size_t>(r);
        return options.perCostCentre && row < costCentres.size() && costCentres[row] != costCentres[row - 1];
    };
    // The first page holds fewer rows because of the title. Later pages start at the area's top
    // unless per-cost-centre mode repeats the title there.
    const std::vector<print::RowRange> pages =
        print::pageRows(static_cast<int64_t>(data.records.size()), rowsIn(tableTop),
                        rowsIn(options.perCostCentre ? tableTop : titleTop), breakBefore);

    // The bands are the inner loop, so each row chunk is printed once per column band, each time
    // on its own page.
    for (size_t chunk = 0; chunk < pages.size(); ++chunk)
        for (size_t b = 0; b < fit.bands.size(); ++b) {
            // Every page after the very first starts a new device page and advances the page
            // number.
            if (chunk > 0 || b > 0) {
                device.newPage();
                ++pageNo;
                y = titleTop;
                if (options.perCostCentre)
                    drawTitle();
                else if (chunk == 0)
                    y = tableTop;  // in line with the first page's rows
            }
            const print::ColumnBand& band = fit.bands[b];
            drawHeader(band);
            for (int64_t r = pages[chunk].first; r < pages[chunk].end; ++r) {
                const ExportRecord& rec = data.records[static_cast<size_t>(r)];
                p.setFont(boldRow(rec) ? rowBold : rowRegular);
                for (const print::PlacedColumn& c : band) {
                    const double indent =
                        data.fields[c.column].name == "NEV" ? static_cast<double>(rec.strl) * scaledIndent : 0;
                    // The indent moves the cell's left edge and narrows it by the same amount, so
                    // the right edge stays on the column.
                    print::drawCell(p, QRectF(area.left() + c.left + indent, y, c.width - indent, rowHeight),
                                    printCellText(data, static_cast<size_t>(r), c.column), alignment(c.column));
                }
                y += rowHeight;
            }
            drawFooter();
        }
    // The page counter equals the number of chunks times the number of bands.
    return pageNo;
}

}  // namespace klv::cumulative
