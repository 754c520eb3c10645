/*
 * Counts the calls in progress per day and time slot and paints them as a 640 x 480 image.
 * DensityCounts holds one flat vector, day after day, of 31 rows of slots, and tracks the highest
 * count seen. densityPicture reads the counts through slotCount, at and highest and maps each
 * count onto the 16-colour scale of densityColours, which also colours the key. Every call is
 * added before drawing, since the colours scale to the final highest count.
 */
#include "web/core/busypicture.h"

#include "common/displaytext.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace klv::web {

DensityCounts::DensityCounts(const Date& firstDay, int resolution)
    : firstDay_(firstDay.dayNumber()),
      resolution_(resolution),
      slots_(86400 / resolution),
      counts_(static_cast<size_t>(kDensityDays * slots_), 0)
{
}

void DensityCounts::add(const CallSpan& call)
{
    const int64_t day = call.date.dayNumber() - firstDay_;
    if (day < 0 || day >= kDensityDays || call.start < 0 || call.duration < 0)
        return;
    // Start 3600 and duration 700 at resolution 300 give first 12 and last 12 + 700 / 300 = 14, so
    // slots 12, 13 and 14 each gain one; slots past the day's last are cut.
    const int64_t first = call.start / resolution_;
    const int64_t last = first + call.duration / resolution_;
    for (int64_t slot = first; slot <= last && slot < slots_; ++slot) {
        int& n = counts_[static_cast<size_t>(day * slots_ + slot)];
        highest_ = std::max(highest_, ++n);
    }
}

const std::array<uint32_t, 16>& densityColours()
{
    static const std::array<uint32_t, 16> colours{0x00FFFF, 0x00CCFF, 0x0099FF, 0x0066FF, 0x0033FF, 0x0000FF,
                                                  0x3300FF, 0x6600FF, 0x9900FF, 0xCC00FF, 0xFF00FF, 0xFF00CC,
                                                  0xFF0099, 0xFF0066, 0xFF0033, 0xFF0000};
    return colours;
}

QImage densityPicture(const DensityCounts* counts, const Date& firstDay)
{
    QImage picture(640, 480, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(Qt::black);

    if (counts) {
        QImage days(counts->slotCount(), kDensityDays, QImage::Format_ARGB32);
        days.fill(Qt::transparent);
        const int highest = std::max(1, counts->highest());
        for (int day = 0; day < kDensityDays; ++day)
            for (int slot = 0; slot < counts->slotCount(); ++slot)
                if (const int n = counts->at(day, slot); n > 0)
                    days.setPixel(slot, day, 0xFF000000u | densityColours()[static_cast<size_t>(n * 15 / highest)]);
        // The slots x 31 image is stretched into the 600 x 400 chart area right of the 40-pixel
        // date column.
        p.drawImage(QRect(40, 0, 600, 400), days);
    } else {
        p.drawText(QPoint(100, 100 + p.fontMetrics().ascent()), QString::fromUtf8("HIBA! Átfogás több mint 31 nap"));
    }
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 639, 479);
    p.setPen(Qt::black);

    for (int day = 0; day < kDensityDays; ++day) {
        const int y = static_cast<int>(std::lround(day * 400.0 / 31.0)) + 2;
        // Month and day: the year of a period of 31 days stands in the page's heading.
        p.drawText(QRect(2, y, 38, 12), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(DateToStr(firstDay.addDays(day)).substr(5)));
    }
    // Hour labels written upwards below the chart.
    for (int h = 0; h < 24; ++h) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:00", h);
        p.save();
        // 600 pixels for 24 hours give 25 pixels per hour, starting at x = 40.
        p.translate(25 * h + 40, 444);
        p.rotate(-90);
        p.drawText(QRect(0, -6, 28, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text));
        p.restore();
    }
    p.drawText(QPoint(2, 445 + p.fontMetrics().ascent()), QString::fromUtf8("Jelmagyarázat: db hívás egy időszakban"));
    const int highest = counts ? counts->highest() : 0;
    int v = 1;
    for (int i = 1; i <= 16; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%2.2d-:", v);
        const int x = 40 * i - 38;
        p.drawText(QRect(x, 460, 26, 12), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text));
        p.fillRect(QRect(x + 27, 460, 8, 12), QColor::fromRgb(densityColours()[static_cast<size_t>(i - 1)]));
        // The key starts at 1 and steps by highest / 16 + 1, so highest 40 labels 1, 4, 7 and so
        // on; without counts the step is 1.
        v += highest / 16 + 1;
    }
    p.end();
    return picture;
}

}  // namespace klv::web
