/*
 * Prints a mobile list onto a paged device. It first turns every cell into its display text and
 * measures each column. The shared print layout then picks one font scale and splits the columns
 * into bands that fit the page width. The rows are cut into page-sized chunks, and each chunk is
 * printed once per band, so all bands of a chunk come before the next chunk. The header lines
 * appear only on the very first page.
 */
#include "main/core/mobile/mobileprintpage.h"

#include "main/core/print/printpage.h"
#include "platform/print/printlayout.h"
#include "platform/text/qtext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace klv::mobile {

namespace {

// The margin on every side of the page, in millimetres, passed to the print area.
constexpr double kMarginMm = 10;

}  // namespace

int printMobileList(QPagedPaintDevice& device, const MobileListData& list, MobileDisplayTexts& texts,
                    const MobilePrintHeader& header)
{
    QPainter painter(&device);
    const QFont nominal(QStringLiteral("Sans Serif"), 8);
    const QRectF area = print::printArea(device, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm));
    const QFontMetricsF nominalMetrics(nominal, &device);
    const double blank = nominalMetrics.horizontalAdvance(QLatin1Char(' '));
    // Columns an em apart: a right-aligned time and the quantity after it ("08:41:10" and
    // "3:25") must not read as one value, as they do a blank apart.
    const double gap = nominalMetrics.horizontalAdvance(QLatin1Char('M'));

    // The widest of the heading and the texts of each column, laid out by the shared layout.
    QFont nominalBold = nominal;
    nominalBold.setBold(true);
    const QFontMetricsF boldMetrics(nominalBold, &device);
    // Each display text is asked for once and kept here; the same strings are used for measuring
    // and for drawing.
    std::vector<std::vector<QString>> cells(list.rows.size());
    std::vector<double> widths;
    for (size_t c = 0; c < list.columns.size(); ++c)
        widths.push_back(boldMetrics.horizontalAdvance(qs(list.columns[c].label)));
    for (size_t r = 0; r < list.rows.size(); ++r)
        for (size_t c = 0; c < list.columns.size(); ++c) {
            cells[r].push_back(qs(texts.text(list, r, c)));
            widths[c] = std::max(widths[c], nominalMetrics.horizontalAdvance(cells[r].back()));
        }
    // Half a blank is added to every column width as room inside the cell.
    for (double& w : widths)
        w += blank / 2;
    const print::ColumnFit fit = print::fitColumns(
        widths, {.available = area.width(), .gap = gap, .minScale = print::readableScale(8), .repeated = 1});
    const QFont font = print::scaledFont(nominal, fit.scale, &device);
    QFont bold8 = font;
    bold8.setBold(true);
    // Rows, the heading line and the page foot all step by this height, which follows the scaled
    // font; the header lines use the unscaled font instead.
    const double lineHeight = QFontMetricsF(font, &device).height() * 1.25;

    auto row = [&](double y, const print::ColumnBand& band, const std::vector<QString>& texts2) {
        for (const print::PlacedColumn& p : band) {
            // Text columns are aligned left and numeric columns right.
            const Qt::Alignment align = list.columns[p.column].text ? Qt::AlignLeft : Qt::AlignRight;
            print::drawCell(painter, QRectF(area.left() + p.left, y, p.width, lineHeight), texts2[p.column], align);
        }
    };
    std::vector<QString> headings;
    for (const MobileListColumn& c : list.columns)
        headings.push_back(qs(c.label));

    int page = 1;
    double y = 0;
    // The title on every page, the header lines on the first page only (a continuation page of
    // the first rows leaves their room empty, so that its rows line up with the first page's).
    auto pageStart = [&](bool headerLines, bool headerRoom) {
        y = area.top();
        QFont bold = nominal;
        bold.setBold(true);
        bold.setPointSize(12);
        painter.setFont(bold);
        const double titleHeight = QFontMetricsF(bold, &device).height();
        painter.drawText(QRectF(area.left(), y, area.width(), titleHeight), Qt::AlignRight,
                         QStringLiteral("Kalvora mobil riport"));
        y += titleHeight;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        y += lineHeight / 2;
        painter.setFont(nominal);
        if (headerRoom) {
            const std::pair<const char*, std::string> lines[] = {
                {"Eszköz / Felhasználó: ", header.device},
                {"Riport típusa: ", header.reportKind},
                {"Időszak kezdete: ", header.startText},
                {"Időszak vége: ", header.endText},
                {"Számlázott tételek száma: ", std::to_string(list.rows.size())},
                {"Nettó végösszeg: ", header.netSumText}};
            for (const auto& [label, value] : lines) {
                if (headerLines)
                    print::drawCell(painter, QRectF(area.left(), y, area.width(), lineHeight), qs(label) + qs(value),
                                    Qt::AlignLeft);
                // Each header line advances the page even when it is not drawn, so the rows below
                // start at the same height as on the first page.
                y += nominalMetrics.height() * 1.25;
            }
            y += nominalMetrics.height() * 0.625;
        }
    };
    auto headingLine = [&](const print::ColumnBand& band) {
        painter.setFont(bold8);
        row(y, band, headings);
        painter.setFont(font);
        y += lineHeight;
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    };
    auto pageFoot = [&] {
        painter.setFont(nominal);
        painter.drawText(QRectF(area.left(), area.bottom() - lineHeight, area.width(), lineHeight), Qt::AlignRight,
                         QStringLiteral("Oldalszám: %1").arg(page));
    };

    // The rows under the first page's header lines, and under the title alone.
    pageStart(false, true);
    // Both tops are measured by running pageStart before any row is drawn; the first leaves room
    // for the header lines and the second does not.
    const double firstTop = y;
    pageStart(false, false);
    const double otherTop = y;
    // Two lines are kept free above the page number at the foot.
    const double bottom = area.bottom() - 2 * lineHeight;
    // This is how many rows fit between a top and the bottom, after one line for the headings. For
    // example, 10.5 line heights of room gives 9 rows.
    const auto rowsIn = [&](double top) { return static_cast<int>((bottom - top - lineHeight) / lineHeight); };
    const std::vector<print::RowRange> pages =
        print::pageRows(static_cast<int64_t>(cells.size()), rowsIn(firstTop), rowsIn(otherTop));
    // The count restarts at zero, so the first page calls no newPage and each foot shows the
    // number just reached.
    page = 0;
    for (size_t chunk = 0; chunk < pages.size(); ++chunk)
        for (size_t b = 0; b < fit.bands.size(); ++b) {
            if (page++ > 0)
                device.newPage();
            // Only the first band of the first chunk draws the header lines. The other bands of
            // that chunk keep the room empty so their rows line up.
            pageStart(chunk == 0 && b == 0, chunk == 0);
            headingLine(fit.bands[b]);
            for (int64_t r = pages[chunk].first; r < pages[chunk].end; ++r) {
                row(y, fit.bands[b], cells[static_cast<size_t>(r)]);
                y += lineHeight;
            }
            pageFoot();
        }
    painter.end();
    // The page count is the number of row chunks times the number of column bands.
    return page;
}

}  // namespace klv::mobile
