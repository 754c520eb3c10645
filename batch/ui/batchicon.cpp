/*
 * Draws the program's icon with QPainter at five sizes, from 16 to 64 pixels, and gathers them
 * into one QIcon, so the window and the tray each get a picture of matching size.
 */
#include "batch/ui/batchicon.h"

#include <QPainter>
#include <QPixmap>

namespace klv::batch {

namespace {

// A clock face over a stack of sheets: lists made on time.
QPixmap iconPixmap(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x6f, 0x4a));
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.setBrush(Qt::white);
    // Drawn from i=2 back to 0, so the sheet at the lower left (i=0) lands on top; each sheet is
    // offset by 6% of the size.
    for (int i = 2; i >= 0; --i)
        p.drawRect(QRectF(s * (0.16 + 0.06 * i), s * (0.40 - 0.06 * i), s * 0.46, s * 0.46));
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.drawEllipse(QRectF(s * 0.46, s * 0.46, s * 0.44, s * 0.44));
    QPen hand(QColor(0x20, 0x20, 0x20), s * 0.05, Qt::SolidLine, Qt::RoundCap);
    p.setPen(hand);
    const QPointF centre(s * 0.68, s * 0.68);
    p.drawLine(centre, centre + QPointF(0, -s * 0.14));
    p.drawLine(centre, centre + QPointF(s * 0.11, 0));
    return pm;
}

}  // namespace

QIcon batchIcon()
{
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

}  // namespace klv::batch
