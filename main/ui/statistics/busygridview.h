#pragma once
// StringGrid1 of the statistics window: the busy table drawn as a grid of 1441 columns, the
// unit column and one 2-pixel column per minute of the day, red where an outgoing call, green
// where an incoming call occupied the unit. A left click draws a crosshair and reports the cell.

#include <QWidget>

#include <optional>

namespace klv {

namespace statistics {
class BusyTable;
}

class BusyGridView : public QWidget {
    Q_OBJECT
public:
    explicit BusyGridView(QWidget* parent = nullptr);

    // The table drawn; it must outlive its use here.
    void setTable(const statistics::BusyTable* table);
    QSize sizeHint() const override;

    // The left edge of a minute's column.
    int minuteX(int minute) const;
    // The cell under a point: row (0 = header) and column (0 = unit column), or nothing.
    std::optional<std::pair<int, int>> cellAt(QPoint p) const;

signals:
    // A left or other click on a cell (row >= 1, column >= 0 of the grid).
    void cellClicked(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int unitColumnWidth() const;

    const statistics::BusyTable* table_ = nullptr;
    std::optional<QPoint> crosshair_;
    int rowHeight_ = 18;
};

}  // namespace klv
