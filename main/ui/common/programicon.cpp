/*
 * Paints the program's icon and splash picture at run time with QPainter instead of loading image
 * files. drawEmblem draws the shared picture, three bars and a glyph, inside a given rectangle.
 * iconPixmap puts it on a rounded gradient square, programIcon collects several square sizes into
 * one QIcon, and splashPicture draws it beside two lines of text.
 */
#include "main/ui/common/programicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace klv {

namespace {

// A telephone beside a rising bar chart: calls and what they cost.
void drawEmblem(QPainter& p, const QRectF& r, const QColor& ink)
{
    // Every measure below is a fraction of the rectangle, so the emblem scales with any size.
    const qreal w = r.width();
    const qreal h = r.height();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal barW = w * 0.12;
    const qreal base = r.top() + h * 0.90;
    const qreal heights[3] = {0.30, 0.48, 0.66};
    for (int i = 0; i < 3; ++i) {
        // Bars start at 56%, 71% and 86% of the width and are 12% wide, so the last ends at 98%,
        // still inside the rectangle.
        const qreal x = r.left() + w * (0.56 + i * 0.15);
        p.drawRoundedRect(QRectF(x, base - h * heights[i], barW, h * heights[i]), barW * 0.2, barW * 0.2);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(h * 0.62));
    p.setFont(font);
    p.setPen(ink);
    // The glyph box covers the left 62% of the width, beside the bars.
    p.drawText(QRectF(r.left() - w * 0.02, r.top() + h * 0.08, w * 0.62, h * 0.86), Qt::AlignCenter,
               QString(QChar(0x260E)));
}

QPixmap iconPixmap(int size)
{
    QPixmap pm(size, size);
    // Filled transparent first, so the corners outside the rounded square stay see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(0x2f, 0x80, 0xc8));
    g.setColorAt(1, QColor(0x14, 0x4a, 0x7c));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // Inset by half a pixel so the antialiased edge lands on pixel centres; the corner radius is
    // 18% of the side.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.18, size * 0.18);
    // An 8% margin on each side: 0.08 + 0.84 = 0.92 of the side.
    drawEmblem(p, QRectF(size * 0.08, size * 0.08, size * 0.84, size * 0.84), Qt::white);
    return pm;
}

}  // namespace

QIcon programIcon()
{
    QIcon icon;
    // Several sizes let QIcon pick the closest one instead of scaling a single picture.
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(iconPixmap(size));
    return icon;
}

QPixmap splashPicture(const QSize& size)
{
    // Left unfilled because fillRect below covers every pixel with the diagonal gradient.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1d, 0x5f, 0x9c));
    g.setColorAt(1, QColor(0x0c, 0x2f, 0x52));
    p.fillRect(pm.rect(), g);
    // The emblem is a square of 42% of the height; the text is placed relative to it.
    const qreal e = size.height() * 0.42;
    p.setOpacity(0.9);
    drawEmblem(p, QRectF(size.width() * 0.07, size.height() * 0.16, e, e), QColor(255, 255, 255, 230));
    p.setOpacity(1);
    QFont title = p.font();
    title.setPixelSize(static_cast<int>(size.height() * 0.17));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title starts 16 pixels right of the emblem; the text box reaches past the right edge,
    // but the text is left-aligned.
    p.drawText(QRectF(size.width() * 0.07 + e + 16, size.height() * 0.18, size.width(), e * 0.6),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kalvora"));
    QFont sub = p.font();
    sub.setPixelSize(static_cast<int>(size.height() * 0.055));
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(0xd6, 0xe6, 0xf5));
    // The second line sits 55% of the emblem's height below the title's top.
    p.drawText(QRectF(size.width() * 0.07 + e + 18, size.height() * 0.18 + e * 0.55, size.width(), e * 0.4),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("1.3b"));
    return pm;
}

}  // namespace klv
