/*
 * Paints a 3 by 25 grid with a header row of hours 0 to 23 and a label column for the workday and
 * holiday rows. Its 2 by 24 cells are coloured by the zone digits held in a 48-character string,
 * row 1 first. A key press, the context menu or a drop never writes that string; each only emits
 * zoneSet(row, column, digit), so the cells change only when setZones is called. ZoneMarker is a
 * coloured square that starts a drag carrying its zone digit and, when its fee control is a line
 * edit, that edit's text.
 */
#include "main/ui/masterdata/zonegrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace klv {

namespace {

constexpr int kCellWidth = 24;
constexpr int kCellHeight = 22;

}  // namespace

QColor zoneColor(char digit)
{
    // Ten colours are indexed by the zone digit, so '3' paints blue; any character other than '0'
    // to '9' paints black.
    static const Qt::GlobalColor colors[] = {Qt::green,   Qt::yellow,     Qt::cyan,        Qt::blue,     Qt::darkGreen,
                                             Qt::magenta, Qt::darkYellow, Qt::darkMagenta, Qt::darkCyan, Qt::red};
    return digit >= '0' && digit <= '9' ? QColor(colors[digit - '0']) : QColor(Qt::black);
}

// The 48 characters are 2 rows of 24 hours, and every cell starts in zone '0'.
ZoneGrid::ZoneGrid(QWidget* parent) : QWidget(parent), zones_(48, '0')
{
    setObjectName("grdZona");
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    // With no names given, the popup gets its ten numbered default captions.
    setZoneNames({});
    setFixedSize(sizeHint());
}

void ZoneGrid::setZones(const std::string& zones)
{
    zones_ = zones;
    // A shorter string is padded with '0'. A longer one is kept as it is, and zoneAt reads only
    // its first 48 characters.
    if (zones_.size() < 48)
        zones_.resize(48, '0');
    update();
}

void ZoneGrid::setRowLabels(const QString& workday, const QString& holiday)
{
    workday_ = workday;
    holiday_ = holiday;
    // At least 60 pixels, and wide enough for the longer label.
    labelWidth_ =
        std::max({60, fontMetrics().horizontalAdvance(workday) + 8, fontMetrics().horizontalAdvance(holiday) + 8});
    setFixedSize(sizeHint());
    update();
}

void ZoneGrid::setZoneNames(const std::vector<std::string>& names)
{
    popup_->clear();
    // There are always ten items; each one's data is its zone index 0 to 9, which both
    // contextMenuEvent and the checkmarks read.
    for (int z = 0; z < 10; ++z) {
        const QString caption = z < static_cast<int>(names.size())
            ? QString::fromStdString(names[static_cast<size_t>(z)])
            : QString("Díj-&%1.").arg(z + 1);
        QAction* a = popup_->addAction(caption);
        a->setObjectName(QString("mnuPrice%1").arg(z));
        a->setCheckable(true);
        a->setData(z);
    }
}

std::pair<int, int> ZoneGrid::cellAt(QPoint pos) const
{
    if (pos.x() < labelWidth_ || pos.y() < 0)
        return {0, 0};
    // With labelWidth_ at 60, point (110, 30) gives column 50/24+1 = 3 and row 30/22 = 1, that is
    // (1, 3). Header and label positions give (0, 0), which callers test as row 0.
    const int column = (pos.x() - labelWidth_) / kCellWidth + 1;
    const int row = pos.y() / kCellHeight;
    if (column < 1 || column > 24 || row < 1 || row > 2)
        return {0, 0};
    return {row, column};
}

QRect ZoneGrid::cellRect(int row, int column) const
{
    const int x = column == 0 ? 0 : labelWidth_ + (column - 1) * kCellWidth;
    return QRect(x, row * kCellHeight, column == 0 ? labelWidth_ : kCellWidth, kCellHeight);
}

// The extra pixel makes room for the right and bottom border lines that drawRect draws.
QSize ZoneGrid::sizeHint() const { return QSize(labelWidth_ + 24 * kCellWidth + 1, 3 * kCellHeight + 1); }

// Row 2, column 1 gives index 24, the first holiday hour.
char ZoneGrid::zoneAt(int row, int column) const { return zones_[static_cast<size_t>((row - 1) * 24 + column - 1)]; }

void ZoneGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 25; ++column) {
            const QRect r = cellRect(row, column);
            if (row == 0 || column == 0) {
                p.fillRect(r, pal.button());
                p.setPen(pal.buttonText().color());
                // Header columns 1 to 24 show hours 0 to 23.
                const QString text = row == 0 ? (column == 0 ? QString() : QString::number(column - 1))
                                              : (row == 1 ? workday_ : holiday_);
                p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignHCenter),
                           text);
            } else {
                p.fillRect(r, zoneColor(zoneAt(row, column)));
            }
            p.setPen(pal.mid().color());
            p.drawRect(r);
        }
}

void ZoneGrid::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = event->position().toPoint();
    // Only a left press arms a drag.
    pressed_ = event->button() == Qt::LeftButton;
    setFocus();
}

void ZoneGrid::mouseMoveEvent(QMouseEvent* event)
{
    mouseAt_ = event->position().toPoint();
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)
        || (mouseAt_ - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarming the press means one press starts at most one drag. The dragged cell is the one
    // pressed, not the one under the cursor now.
    pressed_ = false;
    const auto [row, column] = cellAt(pressAt_);
    if (row == 0)
        return;
    auto* mime = new QMimeData;
    mime->setData(kZoneMime, QByteArray(1, zoneAt(row, column)));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

void ZoneGrid::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // The key acts on the cell under the last tracked mouse position, which mouse tracking keeps
    // current without a button held. Only ASCII digits are taken; anything else goes to QWidget.
    const auto [row, column] = cellAt(mouseAt_);
    if (t.size() == 1 && t[0].isDigit() && t[0].unicode() < 128 && row != 0) {
        emit zoneSet(row, column, static_cast<char>(t[0].unicode()));
        return;
    }
    QWidget::keyPressEvent(event);
}

void ZoneGrid::contextMenuEvent(QContextMenuEvent* event)
{
    const auto [row, column] = cellAt(event->pos());
    if (row == 0)
        return;
    const char current = zoneAt(row, column);
    for (QAction* a : popup_->actions())
        a->setChecked(a->data().toInt() == current - '0');
    if (QAction* chosen = popup_->exec(event->globalPos()))
        emit zoneSet(row, column, static_cast<char>('0' + chosen->data().toInt()));
}

void ZoneGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(kZoneMime))
        event->acceptProposedAction();
}

void ZoneGrid::dragMoveEvent(QDragMoveEvent* event)
{
    // Refusing the drag outside zone cells shows a no-drop cursor over the headers.
    if (event->mimeData()->hasFormat(kZoneMime) && cellAt(event->position().toPoint()).first != 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ZoneGrid::dropEvent(QDropEvent* event)
{
    const auto [row, column] = cellAt(event->position().toPoint());
    const QByteArray digit = event->mimeData()->data(kZoneMime);
    // The payload must be exactly one byte; that byte is emitted as the zone.
    if (row == 0 || digit.size() != 1)
        return;
    event->acceptProposedAction();
    emit zoneSet(row, column, digit[0]);
}

ZoneMarker::ZoneMarker(int zone, QWidget* feeEdit, QWidget* parent) : QLabel(parent), zone_(zone), feeEdit_(feeEdit)
{
    setObjectName(QString("shZone%1").arg(zone));
    setFixedSize(18, 18);
    setAutoFillBackground(true);
    QPalette p = palette();
    // The marker has the same colour as the cells of its zone.
    p.setColor(QPalette::Window, zoneColor(static_cast<char>('0' + zone)));
    setPalette(p);
    setCursor(Qt::OpenHandCursor);
}

void ZoneMarker::mousePressEvent(QMouseEvent* event) { pressAt_ = event->position().toPoint(); }

void ZoneMarker::mouseMoveEvent(QMouseEvent* event)
{
    // There is no armed flag here: any left-button move past the drag distance starts a drag.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* mime = new QMimeData;
    mime->setData(kZoneMime, QByteArray(1, static_cast<char>('0' + zone_)));
    // Only a QLineEdit fee control adds its text; any other leaves just the digit.
    if (auto* edit = qobject_cast<QLineEdit*>(feeEdit_))
        mime->setText(edit->text());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

}  // namespace klv
