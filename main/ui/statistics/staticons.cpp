/*
 * Paints a 16×16 icon on a transparent pixmap, chosen by name. "EXTSMALL" and "GROUP" have their
 * own drawings. Every other name gets a horizontal line with a dot, and "COGRP" gets three lines
 * with a dot.
 */
#include "main/ui/statistics/staticons.h"

#include <QPainter>
#include <QPixmap>

namespace klv {

QIcon statIcon(const QString& name)
{
    QPixmap pm(16, 16);
    // The transparent fill leaves only the drawn shapes visible.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == "EXTSMALL") {
        // A handset.
        p.setBrush(QColor(40, 90, 160));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(2, 9, 12, 5, 2, 2);
        p.drawRoundedRect(1, 3, 14, 4, 2, 2);
    } else if (name == "GROUP") {
        // Three people.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 140, 60));
        for (int x : {1, 6, 11}) {
            p.drawEllipse(x, 3, 4, 4);
            p.drawRect(x, 8, 4, 6);
        }
    } else {
        // A line: the port, or a bundle of them for a group.
        p.setPen(QPen(QColor(160, 60, 40), 2));
        // A single line sits at y = 8; three lines sit at y = 4, 8 and 12, around the dot at the
        // centre.
        const int lines = name == "COGRP" ? 3 : 1;
        for (int i = 0; i < lines; ++i) {
            const int y = lines == 1 ? 8 : 4 + 4 * i;
            p.drawLine(1, y, 15, y);
        }
        p.setBrush(QColor(160, 60, 40));
        p.drawEllipse(QPoint(8, 8), 2, 2);
    }
    return QIcon(pm);
}

}  // namespace klv
