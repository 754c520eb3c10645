#pragma once
// grdZona: the hour grid of a tariff, one cell per hour of a workday and of a holiday, each in
// the colour of its zone digit. A digit key sets the cell under the mouse, a right click offers
// the zones by name, and a zone dragged from a cell or from a fee's zone marker is dropped on
// another cell.

#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

class QMenu;

namespace klv {

// The colour of a zone digit; black for anything else.
QColor zoneColor(char digit);

// The drag of a zone: its digit, and the fee text of the marker it came from.
inline constexpr const char* kZoneMime = "application/x-klv-zone";

class ZoneGrid : public QWidget {
    Q_OBJECT

public:
    explicit ZoneGrid(QWidget* parent = nullptr);

    // 48 zone digits: the workday hours, then the holiday hours.
    void setZones(const std::string& zones);
    const std::string& zones() const { return zones_; }
    void setRowLabels(const QString& workday, const QString& holiday);
    void setZoneNames(const std::vector<std::string>& names);
    QMenu* popup() const { return popup_; }

    // The cell at a point: row 1 workday, 2 holiday, column 1..24 the hour + 1; 0 outside.
    std::pair<int, int> cellAt(QPoint pos) const;
    QRect cellRect(int row, int column) const;
    QSize sizeHint() const override;

signals:
    // The user set the zone of an hour cell.
    void zoneSet(int row, int column, char digit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    char zoneAt(int row, int column) const;

    std::string zones_;
    int labelWidth_ = 60;
    QString workday_, holiday_;
    QMenu* popup_ = nullptr;
    QPoint pressAt_;
    QPoint mouseAt_;
    bool pressed_ = false;
};

// A zone's marker beside its fee edits: a square in the zone's colour that drags the zone.
class ZoneMarker : public QLabel {
    Q_OBJECT

public:
    ZoneMarker(int zone, QWidget* feeEdit, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int zone_;
    QWidget* feeEdit_;
    QPoint pressAt_;
};

}  // namespace klv
