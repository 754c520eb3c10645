/*
 * Draws the structure window's pictures in code on a 32 by 32 canvas and scales them to 16 or 32
 * pixels. deptImage looks a name up in a fixed table that pairs each name with a pixel size and a
 * drawing function, and paint turns that function into a transparent, antialiased pixmap. unitIcon
 * maps an icon kind from 0 to 3 to the small or large name and wraps the picture in a QIcon.
 * Nothing is cached here, so every call draws the picture again.
 */
#include "plugins/dept/ui/deptimages.h"

#include <QPainter>
#include <QPainterPath>

#include <cstring>

namespace klv::dept {

namespace {

// The outline colour that the drawings share.
const QColor kInk(40, 40, 40);

// A desk telephone: body, handset and dial.
void drawPhone(QPainter& p, const QColor& body)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(body);
    // The body spans x 3..29 and y 14..28, so the white dial centred at (16, 21) sits in its
    // middle, with the handset drawn as the wider bar above it.
    p.drawRoundedRect(QRectF(3, 14, 26, 14), 3, 3);
    p.drawRoundedRect(QRectF(2, 5, 28, 7), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 21), 4.5, 4.5);
}

// A key: ring and bit.
void drawKey(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(230, 180, 40));
    // The ring is 13 wide from x 3, so the bit starting at x 15 overlaps its edge. The two teeth
    // hang below the bit from y 18, and the white ellipse drawn last makes the hole in the ring.
    p.drawEllipse(QRectF(3, 9, 13, 13));
    p.drawRect(QRectF(15, 14, 14, 4));
    p.drawRect(QRectF(23, 18, 3, 5));
    p.drawRect(QRectF(27, 18, 2, 4));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 12, 5, 7));
}

// A line to the exchange: a plug with its cable.
void drawTrunk(QPainter& p)
{
    // The cable is drawn first, with no brush so the curve is not filled as a closed shape. The
    // plug drawn afterwards covers the cable's end at (18, 12).
    p.setPen(QPen(QColor(30, 90, 160), 3));
    QPainterPath cable;
    cable.moveTo(2, 26);
    cable.cubicTo(10, 26, 10, 12, 18, 12);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cable);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(60, 130, 200));
    p.drawRect(QRectF(17, 7, 9, 10));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(26, 8, 4, 2));
    p.drawRect(QRectF(26, 14, 4, 2));
}

void drawFolder(QPainter& p)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(QRectF(3, 7, 11, 5));
    // The body is drawn after the tab and covers the tab's lower part, where y runs from 10 to 12.
    p.drawRect(QRectF(3, 10, 26, 17));
}

void drawArrow(QPainter& p, bool down)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(90, 160, 90));
    QPolygonF tri;
    // Down gives a triangle with its point at the bottom (16, 24); otherwise the point is at the
    // right (24, 16).
    if (down)
        tri << QPointF(6, 10) << QPointF(26, 10) << QPointF(16, 24);
    else
        tri << QPointF(10, 6) << QPointF(24, 16) << QPointF(10, 26);
    p.drawPolygon(tri);
}

// The groups with units: a branch whose leaf is marked.
void drawUsed(QPainter& p)
{
    // The branch lines are drawn first with a thicker pen, so the boxes drawn afterwards sit on
    // their ends. The green box is the marked leaf.
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(8, 6), QPointF(8, 24));
    p.drawLine(QPointF(8, 14), QPointF(18, 14));
    p.drawLine(QPointF(8, 24), QPointF(18, 24));
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(QRectF(4, 2, 8, 6));
    p.drawRect(QRectF(18, 20, 10, 8));
    p.setBrush(QColor(60, 160, 60));
    p.drawRect(QRectF(18, 10, 10, 8));
}

void drawFind(QPainter& p)
{
    p.setPen(QPen(kInk, 3));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
}

void drawRefresh(QPainter& p)
{
    p.setPen(QPen(QColor(30, 120, 60), 3));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree. Starting at 45 degrees and sweeping 270
    // leaves the right-hand quarter open, and the arrowhead is drawn at the arc's upper end.
    p.drawArc(QRectF(6, 6, 20, 20), 45 * 16, 270 * 16);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(30, 120, 60));
    QPolygonF head;
    head << QPointF(20, 3) << QPointF(28, 9) << QPointF(19, 12);
    p.drawPolygon(head);
}

// Draws the 32 x 32 picture, scaled to the requested size.
QPixmap paint(int size, void (*draw)(QPainter&))
{
    QPixmap pixmap(size, size);
    // A new QPixmap holds undefined pixels, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawings use 32-unit coordinates, so a size of 16 scales by 0.5; for example the phone's
    // dial centre (16, 21) lands at (8, 10.5).
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pixmap;
}

}  // namespace

QPixmap deptImage(const char* name)
{
    struct Entry {
        const char* name;
        int size;
        void (*draw)(QPainter&);
    };
    // The table is built once. Lambdas without captures convert to plain function pointers, which
    // lets the grey "_Y" phones share drawPhone with a different body colour.
    static const Entry entries[] = {
        {"EXTSMALL", 16, [](QPainter& p) { drawPhone(p, QColor(120, 170, 230)); }},
        {"EXTLARGE", 32, [](QPainter& p) { drawPhone(p, QColor(120, 170, 230)); }},
        {"EXTSMALL_Y", 16, [](QPainter& p) { drawPhone(p, QColor(190, 190, 190)); }},
        {"EXTLARGE_Y", 32, [](QPainter& p) { drawPhone(p, QColor(190, 190, 190)); }},
        {"PINSMALL", 16, drawKey},
        {"PINLARGE", 32, drawKey},
        {"COSMALL", 16, drawTrunk},
        {"COLARGE", 32, drawTrunk},
        {"GROUP", 16, drawFolder},
        {"ANYITEM", 16, drawUsed},
        {"FIND", 16, drawFind},
        {"EXPAND", 16, [](QPainter& p) { drawArrow(p, true); }},
        {"COLLAPS", 16, [](QPainter& p) { drawArrow(p, false); }},
        {"REFRESH", 16, drawRefresh},
    };
    // Names are compared by content with strcmp, so name must be a non-null C string. The first
    // match wins.
    for (const Entry& e : entries)
        if (std::strcmp(e.name, name) == 0)
            return paint(e.size, e.draw);
    return {};
}

QIcon unitIcon(int icon, bool large)
{
    static const char* small[] = {"EXTSMALL", "PINSMALL", "COSMALL", "EXTSMALL_Y"};
    static const char* big[] = {"EXTLARGE", "PINLARGE", "COLARGE", "EXTLARGE_Y"};
    // An out-of-range kind falls back to the extension picture; for example 7 gives "EXTSMALL".
    // Both arrays list the kinds in the same order.
    if (icon < 0 || icon > 3)
        icon = 0;
    return QIcon(deptImage(large ? big[icon] : small[icon]));
}

}  // namespace klv::dept
