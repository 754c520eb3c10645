/*
 * Draws the chart's legend as one coloured box and one text per entry, either stacked in a column
 * or flowing in rows that wrap at the right edge of the given rect. The widget's paint event and
 * any other painter, such as a picture export, both go through paintInto. Both setters ask for new
 * geometry and a repaint, so the parent layout picks up the changed size hint.
 */
#include "plugins/chart/ui/chartlegend.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace klv::chart {

namespace {

// Sizes are in pixels; text wider than kMaxTextWidth is elided, so one long label can neither
// widen a vertical legend without limit nor run into the next entry.
constexpr int kBox = 10;
constexpr int kGap = 6;
constexpr int kMargin = 6;
constexpr int kMaxTextWidth = 220;

}  // namespace

ChartLegend::ChartLegend(QWidget* parent) : QWidget(parent) { setObjectName("Legend"); }

void ChartLegend::setEntries(std::vector<Entry> entries)
{
    entries_ = std::move(entries);
    updateGeometry();
    update();
}

void ChartLegend::setVertical(bool vertical)
{
    vertical_ = vertical;
    updateGeometry();
    update();
}

// At least the box height, plus 2 pixels between lines, so a small font still leaves room for the
// box.
int ChartLegend::lineHeight() const { return std::max(fontMetrics().height(), kBox) + 2; }

int ChartLegend::entryWidth(const Entry& entry) const
{
    // Box, gap, text capped at kMaxTextWidth, then two gaps of trailing space; a 300-pixel text
    // gives 10 + 6 + 220 + 12 = 248.
    return kBox + kGap + std::min(fontMetrics().horizontalAdvance(entry.text), kMaxTextWidth) + 2 * kGap;
}

QSize ChartLegend::sizeHint() const
{
    if (entries_.empty())
        return {0, 0};
    if (vertical_) {
        int width = 0;
        for (const Entry& e : entries_)
            width = std::max(width, entryWidth(e));
        return {width + 2 * kMargin, static_cast<int>(entries_.size()) * lineHeight() + 2 * kMargin};
    }
    // A row legend asks for a fixed 200 by two lines; paintInto wraps by the real rect width, and
    // rows beyond the height are dropped.
    return {200, lineHeight() * 2 + 2 * kMargin};
}

void ChartLegend::paintInto(QPainter& painter, const QRect& rect) const
{
    painter.save();
    // In the pixels it is measured in, also on a device of another resolution (a PDF or SVG
    // picture is 72 dots to the inch, where a point-sized font comes out a quarter smaller).
    QFont drawn = font();
    drawn.setPixelSize(QFontInfo(font()).pixelSize());
    painter.setFont(drawn);
    painter.setClipRect(rect);
    // Measured with the widget's own font, the same one lineHeight and entryWidth use, so elision
    // matches the widths that positioned the entry.
    const QFontMetrics fm(font());
    const int line = lineHeight();
    int x = rect.left() + kMargin;
    int y = rect.top() + kMargin;
    for (const Entry& e : entries_) {
        const int width = entryWidth(e);
        // Wraps only when the entry overruns and is not first in its row, so an entry wider than
        // the rect still gets a row of its own instead of wrapping forever.
        if (!vertical_ && x + width > rect.right() && x > rect.left() + kMargin) {
            x = rect.left() + kMargin;
            y += line;
        }
        // The first line that would cross the bottom ends drawing; it and every entry after it are
        // left out.
        if (y + line > rect.bottom() + 1)
            break;
        painter.setPen(Qt::black);
        painter.setBrush(e.colour);
        // The box is centred vertically in its line, e.g. a 16-pixel line puts it 3 pixels down.
        painter.drawRect(x, y + (line - kBox) / 2, kBox, kBox);
        const QString text = fm.elidedText(e.text, Qt::ElideRight, kMaxTextWidth);
        painter.drawText(QRect(x + kBox + kGap, y, kMaxTextWidth, line), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (vertical_)
            y += line;
        else
            x += width;
    }
    painter.restore();
}

void ChartLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintInto(painter, rect());
}

}  // namespace klv::chart
