/*
 * Paints prepared printout lines onto a paged device as one fixed-pitch column: the font is scaled
 * so the widest line fits the printable width, the page height sets the lines per page, and
 * print::pageRows splits the lines into ranges drawn top down.
 */
#include "main/core/calledstats/calledprint.h"

#include "main/core/print/printpage.h"
#include "platform/print/printlayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace klv::calledstats {

namespace {

constexpr double kMarginMm = 10;
constexpr double kPoints = 9;

}  // namespace

int printCalledLines(QPagedPaintDevice& device, const std::vector<std::string>& lines)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    QFont nominal("Courier New");
    nominal.setStyleHint(QFont::TypeWriter);
    nominal.setFixedPitch(true);
    // When the matched font is not fixed-pitch, the system's fixed font replaces it, so the padded
    // columns stay aligned.
    if (!QFontInfo(nominal).fixedPitch())
        nominal = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    nominal.setPointSizeF(kPoints);
    const QRectF area = print::printArea(device, QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm));

    // The whole text is one column as wide as its longest line.
    const QFontMetricsF nominalMetrics(nominal, &device);
    double widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, nominalMetrics.horizontalAdvance(QString::fromStdString(line)));
    // Widths are measured at the nominal 9 points on the device; the scale never goes below the
    // readable scale for 9 points, so a very long line may stay wider than the area.
    const print::ColumnFit fit =
        print::fitColumns({widest}, {.available = area.width(), .minScale = print::readableScale(kPoints)});
    const QFont font = print::scaledFont(nominal, fit.scale, &device);
    painter.setFont(font);
    const double lineHeight = QFontMetricsF(font, &device).lineSpacing();
    // At least one line per page even when the area is shorter than one line, so paging always
    // moves forward.
    const int perPage = std::max(1, static_cast<int>(area.height() / lineHeight));

    const std::vector<print::RowRange> pages = print::pageRows(static_cast<int64_t>(lines.size()), perPage, perPage);
    for (size_t page = 0; page < pages.size(); ++page) {
        // newPage runs between pages only; begin already opened the first.
        if (page > 0)
            device.newPage();
        double y = area.top();
        for (int64_t i = pages[page].first; i < pages[page].end; ++i) {
            print::drawCell(painter, QRectF(area.left(), y, area.width(), lineHeight),
                            QString::fromStdString(lines[static_cast<size_t>(i)]), Qt::AlignLeft);
            y += lineHeight;
        }
    }
    painter.end();
    return static_cast<int>(pages.size());
}

}  // namespace klv::calledstats
