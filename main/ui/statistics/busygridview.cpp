/*
 * Draws a busy table as a grid with a header row of hour marks, a unit column as wide as the
 * widest row text, and one kMinuteWidth-pixel column per minute, each coloured by its cell's state
 * character. Table row r is drawn on grid row r + 1 because grid row 0 is the header. setTable
 * sizes the widget to sizeHint and clears the crosshair. paintEvent paints only the rows and
 * minutes that meet the dirty rectangle. mousePressEvent moves or clears the crosshair and uses
 * cellAt to report clicks below the header through cellClicked.
 */
#include "main/ui/statistics/busygridview.h"

#include "main/core/statistics/busytable.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace klv {

namespace {

// Two pixels per minute, so a whole day spans 2 · kMinutesPerDay pixels to the right of the unit
// column.
constexpr int kMinuteWidth = 2;

}  // namespace

BusyGridView::BusyGridView(QWidget* parent) : QWidget(parent)
{
    setObjectName("StringGrid1");
    // The row height follows the font, leaving 4 pixels spare. It is set only here, so a later
    // font change does not alter it.
    rowHeight_ = fontMetrics().height() + 4;
}

void BusyGridView::setTable(const statistics::BusyTable* table)
{
    table_ = table;
    // A crosshair placed over the previous table would mark an unrelated cell.
    crosshair_.reset();
    // Both the minimum and the actual size are set, so the full grid keeps its size instead of
    // being squeezed by its container.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    update();
}

int BusyGridView::unitColumnWidth() const
{
    // The width is at least 40 pixels, otherwise the widest row text plus 6 pixels of padding; for
    // example, a 52-pixel text gives 58.
    int w = 40;
    if (table_)
        for (int r = 0; r < table_->rowCount(); ++r)
            w = std::max(w, fontMetrics().horizontalAdvance(QString::fromStdString(table_->rowText(r))) + 6);
    return w;
}

QSize BusyGridView::sizeHint() const
{
    // The extra row is the header; with no table only the header row is counted.
    const int rows = table_ ? table_->rowCount() + 1 : 1;
    // The trailing +1 leaves room for the last grid line, so a 40-pixel unit column gives 41 + 2 ·
    // kMinutesPerDay pixels of width.
    return {unitColumnWidth() + statistics::kMinutesPerDay * kMinuteWidth + 1, rows * rowHeight_ + 1};
}

int BusyGridView::minuteX(int minute) const { return unitColumnWidth() + minute * kMinuteWidth; }

std::optional<std::pair<int, int>> BusyGridView::cellAt(QPoint p) const
{
    if (!table_ || p.x() < 0 || p.y() < 0)
        return std::nullopt;
    // With 18-pixel rows, y = 40 falls in grid row 2, which is table row 1.
    const int row = p.y() / rowHeight_;
    const int unitWidth = unitColumnWidth();
    // Column 0 is the unit column and minute m is column m + 1; with a 40-pixel unit column, x =
    // 45 gives 1 + 5 / 2 = 3, which is minute 2.
    const int column = p.x() < unitWidth ? 0 : 1 + (p.x() - unitWidth) / kMinuteWidth;
    // Because of the header offset, row == rowCount is still the last table row and column ==
    // kMinutesPerDay is the last minute; only values beyond these are rejected.
    if (row > table_->rowCount() || column > statistics::kMinutesPerDay)
        return std::nullopt;
    return std::make_pair(row, column);
}

void BusyGridView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The background is filled before the null check, so a view without a table is still cleared.
    p.fillRect(event->rect(), palette().base());
    if (!table_)
        return;
    const int unitWidth = unitColumnWidth();
    const QRect dirty = event->rect();
    const int rows = table_->rowCount();
    // The unit column.
    p.fillRect(QRect(0, 0, unitWidth, (rows + 1) * rowHeight_), palette().button());
    p.setPen(palette().buttonText().color());
    for (int r = 0; r < rows; ++r)
        p.drawText(QRect(1, (r + 1) * rowHeight_ + 1, unitWidth - 2, rowHeight_ - 1), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(table_->rowText(r)));
    // The hour marks of the header row.
    for (int c = 60; c <= statistics::kMinutesPerDay; c += 60) {
        // The mark for hour c sits on the column of minute c − 1, the last minute of that hour; c
        // = 60 gives x = unitWidth + 118.
        const int x = unitWidth + (c - 1) * kMinuteWidth;
        p.drawText(QPoint(x + 1, rowHeight_ - 4), QString::fromStdString(statistics::minuteTime(c)));
        p.drawLine(x, rowHeight_ - 3, x, rowHeight_);
    }
    // The minutes in view.
    const int firstMinute = std::max(0, (dirty.left() - unitWidth) / kMinuteWidth);
    const int lastMinute = std::min(statistics::kMinutesPerDay - 1, (dirty.right() - unitWidth) / kMinuteWidth);
    // Dividing by the row height gives the grid row, and subtracting 1 converts it to a table row.
    // Both ends are clamped to the table's rows.
    const int firstRow = std::max(0, dirty.top() / rowHeight_ - 1);
    const int lastRow = std::min(rows - 1, dirty.bottom() / rowHeight_);
    for (int r = firstRow; r <= lastRow; ++r) {
        const int y = (r + 1) * rowHeight_;
        for (int m = firstMinute; m <= lastMinute; ++m) {
            const char state = table_->cellState(r, m);
            // A space means the unit is free; 'O' is painted red and every other state green.
            if (state == ' ')
                continue;
            p.fillRect(unitWidth + m * kMinuteWidth, y + 1, kMinuteWidth, rowHeight_ - 1,
                       state == 'O' ? QColor(Qt::red) : QColor(Qt::green));
        }
        p.setPen(palette().mid().color());
        // The separator is drawn along the top of each painted row, from the unit column to the
        // right edge.
        p.drawLine(unitWidth, y, width(), y);
    }
    if (crosshair_) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(0, crosshair_->y(), width(), crosshair_->y());
        p.drawLine(crosshair_->x(), 0, crosshair_->x(), height());
    }
}

void BusyGridView::mousePressEvent(QMouseEvent* event)
{
    // A left click places the crosshair and any other button removes it; in both cases the click
    // is still reported as a cell.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        crosshair_ = at;
    else
        crosshair_.reset();
    update();
    // Clicks on the header row are dropped, while clicks on the unit column (column 0) are
    // reported.
    if (const auto cell = cellAt(at); cell && cell->first >= 1)
        emit cellClicked(cell->first, cell->second);
}

}  // namespace klv
