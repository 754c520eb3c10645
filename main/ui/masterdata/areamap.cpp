/*
 * Paints a schematic country map from fixed longitude and latitude outlines and keeps one
 * clickable AreaLabel per primary area near its town. project() fits the coordinates into the
 * widget while keeping their proportions. placeLabels() pushes overlapping labels apart in rounds
 * while pulling each back towards its town. The result is cached by widget size in placedFor_, so
 * ensurePlaced(), called from labels(), resize, show and paint, redoes it only after a size
 * change. A click on a label is passed on as areaClicked with its code and caption.
 */
#include "main/ui/masterdata/areamap.h"

#include "main/core/masterdata/localisation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace klv {

namespace {

// The border, the lake and the two big rivers, as longitude and latitude.
constexpr QPointF kBorder[] = {
    {16.11, 46.87}, {16.27, 46.97}, {16.45, 47.02}, {16.48, 47.35}, {16.43, 47.53}, {16.68, 47.62}, {16.42, 47.67},
    {16.72, 47.76}, {17.05, 47.71}, {17.07, 47.85}, {17.16, 48.01}, {17.60, 47.83}, {18.12, 47.76}, {18.74, 47.81},
    {18.87, 47.83}, {18.80, 47.99}, {19.47, 48.09}, {19.80, 48.20}, {20.25, 48.27}, {20.60, 48.55}, {21.45, 48.57},
    {21.72, 48.36}, {22.10, 48.38}, {22.36, 48.25}, {22.90, 47.95}, {22.30, 47.73}, {22.02, 47.52}, {21.65, 47.00},
    {21.33, 46.63}, {21.07, 46.25}, {20.26, 46.11}, {19.68, 46.18}, {19.00, 45.96}, {18.81, 45.91}, {18.56, 45.79},
    {17.63, 45.95}, {17.30, 46.20}, {17.13, 46.37}, {16.87, 46.39}, {16.38, 46.69},
};
// The lake and the border are closed outlines; the rivers are open lines.
constexpr QPointF kBalaton[] = {
    {17.24, 46.72}, {17.45, 46.80}, {17.70, 46.88}, {17.98, 47.03},
    {18.10, 46.97}, {17.85, 46.86}, {17.55, 46.74}, {17.30, 46.68},
};
constexpr QPointF kDanube[] = {
    {17.05, 47.98}, {17.60, 47.83}, {18.12, 47.76}, {18.74, 47.81}, {18.90, 47.82}, {19.10, 47.72}, {19.06, 47.55},
    {19.02, 47.30}, {18.93, 47.00}, {18.88, 46.62}, {18.93, 46.30}, {18.95, 46.12}, {18.85, 45.85},
};
constexpr QPointF kTisza[] = {
    {22.65, 48.08}, {22.10, 48.25}, {21.40, 48.12}, {21.05, 47.85}, {20.75, 47.62}, {20.40, 47.35},
    {20.20, 47.17}, {20.10, 46.90}, {20.14, 46.70}, {20.15, 46.25}, {20.18, 46.10},
};

// The map's bounds in degrees; project() fits this box into the widget.
constexpr double kWest = 16.0, kEast = 23.0, kNorth = 48.66, kSouth = 45.72;
constexpr double kLatitudeScale = 0.682;  // cos(47°): the map's east-west stretch
constexpr int kMapMargin = 12;

}  // namespace

AreaLabel::AreaLabel(int code, const QString& caption, QWidget* parent) : QLabel(caption, parent), code_(code)
{
    // The object name is "L" plus the code, so code 12 gives "L12".
    setObjectName(QString("L%1").arg(code));
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(3, 0, 3, 0);
    setAutoFillBackground(false);
    setStyleSheet("QLabel { background: rgba(255,255,255,215); border: 1px solid #8a8f7a; border-radius: 3px;"
                  " color: #20301a; }"
                  "QLabel:hover { background: #ffe9a8; border-color: #b07d00; }");
    QFont f = font();
    // One point smaller than the default font, but never below 7.5.
    f.setPointSizeF(std::max(7.5, f.pointSizeF() - 1.0));
    setFont(f);
    adjustSize();
}

void AreaLabel::mousePressEvent(QMouseEvent* event)
{
    // Only the left button emits the signal, and the event still reaches QLabel.
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

AreaMap::AreaMap(QWidget* parent) : QWidget(parent)
{
    setObjectName("imgMap");
    for (const PrimaryArea& area : primaryAreas()) {
        auto* l = new AreaLabel(area.code, QString::fromUtf8(area.caption), this);
        l->setToolTip(QString::fromStdString(areaHint(area)));
        connect(l, &AreaLabel::clicked, this, [this, l] { emit areaClicked(l->code(), l->text()); });
        labels_.push_back(l);
    }
    // anchors_, labels_ and primaryAreas() share the same indexes; placeLabels() relies on that
    // order.
    anchors_.resize(labels_.size());
    resize(sizeHint());
}

AreaLabel* AreaMap::label(int code) const
{
    for (AreaLabel* l : labels_)
        if (l->code() == code)
            return l;
    return nullptr;
}

QPointF AreaMap::project(double longitude, double latitude) const
{
    const double w = (kEast - kWest) * kLatitudeScale;
    const double h = kNorth - kSouth;
    // Example at the default 940x600 size: w = 7 × 0.682 = 4.774 and h = 2.94, giving 916/4.774 ≈
    // 191.9 and 576/2.94 ≈ 195.9. The scale is therefore ≈191.9, left is 12 and top is (600 −
    // 564.1)/2 ≈ 17.9.
    const double scale = std::min((width() - 2.0 * kMapMargin) / w, (height() - 2.0 * kMapMargin) / h);
    const double left = (width() - w * scale) / 2;
    const double top = (height() - h * scale) / 2;
    // Latitude grows northwards while screen y grows downwards, so y is measured from kNorth.
    return {left + (longitude - kWest) * kLatitudeScale * scale, top + (kNorth - latitude) * scale};
}

const std::vector<AreaLabel*>& AreaMap::labels()
{
    ensurePlaced();
    return labels_;
}

void AreaMap::ensurePlaced()
{
    // A default QSize is invalid, so the first call always places the labels.
    if (placedFor_ != size())
        placeLabels();
}

void AreaMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ensurePlaced();
}

void AreaMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensurePlaced();
}

void AreaMap::placeLabels()
{
    const auto& areas = primaryAreas();
    const int n = static_cast<int>(labels_.size());
    std::vector<QRectF> boxes(n);
    for (int i = 0; i < n; ++i) {
        anchors_[i] = project(areas[i].longitude, areas[i].latitude);
        const QSizeF size = labels_[i]->sizeHint();
        // Each box starts centred above its town, with its bottom edge 3 px above it.
        boxes[i] = QRectF(anchors_[i].x() - size.width() / 2, anchors_[i].y() - size.height() - 3, size.width(),
                          size.height());
    }
    const QRectF bounds = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Crowded labels push each other apart; each is pulled back towards its town a little.
    for (int round = 0; round < 600; ++round) {
        bool moved = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                // Only i's box is widened by 2 px, so overlapping labels end up with a small gap
                // between them.
                const QRectF a = boxes[i].adjusted(-2, -2, 2, 2);
                const QRectF& b = boxes[j];
                if (!a.intersects(b))
                    continue;
                moved = true;
                const double dx = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
                const double dy = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                const QPointF ci = boxes[i].center(), cj = boxes[j].center();
                // Each pair is pushed apart along the axis of the smaller overlap, each box by
                // half of it plus 0.5. Example: dy = 4 and dx = 10 move the upper box 2.5 up and
                // the lower box 2.5 down.
                if (dy <= dx) {
                    const double s = (ci.y() <= cj.y() ? -1 : 1) * (dy / 2 + 0.5);
                    boxes[i].translate(0, s);
                    boxes[j].translate(0, -s);
                } else {
                    const double s = (ci.x() <= cj.x() ? -1 : 1) * (dx / 2 + 0.5);
                    boxes[i].translate(s, 0);
                    boxes[j].translate(-s, 0);
                }
            }
        for (int i = 0; i < n; ++i) {
            // For the first 400 rounds each box moves 3% of the way back towards its spot above
            // the town. After that only separation runs, until a round moves nothing or 600 rounds
            // have passed.
            if (round < 400) {
                const QPointF home(anchors_[i].x(), anchors_[i].y() - boxes[i].height() / 2 - 3);
                boxes[i].translate((home - boxes[i].center()) * 0.03);
            }
            QRectF& b = boxes[i];
            // Each round ends with every box clamped inside the widget, less a 2 px border.
            b.moveLeft(std::clamp(b.left(), bounds.left(), bounds.right() - b.width()));
            b.moveTop(std::clamp(b.top(), bounds.top(), bounds.bottom() - b.height()));
        }
        if (!moved && round >= 400)
            break;
    }
    for (int i = 0; i < n; ++i)
        labels_[i]->setGeometry(boxes[i].toAlignedRect());
    // Recording the size marks this placement as current for ensurePlaced().
    placedFor_ = size();
    update();
}

void AreaMap::paintEvent(QPaintEvent*)
{
    ensurePlaced();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(236, 242, 247));
    const auto path = [this](const QPointF* points, size_t count, bool closed) {
        // The path starts at the first point, so every outline needs at least one point, as each
        // table has.
        QPainterPath pp(project(points[0].x(), points[0].y()));
        for (size_t i = 1; i < count; ++i)
            pp.lineTo(project(points[i].x(), points[i].y()));
        if (closed)
            pp.closeSubpath();
        return pp;
    };
    p.setPen(QPen(QColor(110, 120, 90), 2));
    p.setBrush(QColor(226, 234, 204));
    p.drawPath(path(kBorder, std::size(kBorder), true));
    p.setPen(QPen(QColor(90, 150, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path(kDanube, std::size(kDanube), false));
    p.drawPath(path(kTisza, std::size(kTisza), false));
    p.setPen(QPen(QColor(90, 150, 200), 1));
    p.setBrush(QColor(150, 195, 230));
    // The lake is drawn last so it lies over the land fill.
    p.drawPath(path(kBalaton, std::size(kBalaton), true));

    // A dot at each town; a leader line where its label had to move aside.
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QRectF box = labels_[i]->geometry();
        const QPointF town = anchors_[i];
        // This is the point of the label's box nearest the town. A leader line is drawn only when
        // that point is more than 6 px away, that is, when the label was pushed aside.
        const QPointF near(std::clamp(town.x(), box.left(), box.right()),
                           std::clamp(town.y(), box.top(), box.bottom()));
        if (QLineF(town, near).length() > 6) {
            p.setPen(QPen(QColor(120, 120, 120), 1));
            p.drawLine(town, near);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(160, 40, 30));
        p.drawEllipse(town, 2.5, 2.5);
    }
}

}  // namespace klv
