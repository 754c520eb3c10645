#include "main/core/mobile/mobileprintpage.h"

#include "platform/text/qtext.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace klv::mobile {

int printMobileList(QPagedPaintDevice& device, const MobileListData& list, MobileDisplayTexts& texts,
                    const MobilePrintHeader& header)
{
    QPainter painter(&device);
    QFont font(QStringLiteral("Sans Serif"), 8);
    painter.setFont(font);
    const QFontMetrics metrics(font, &device);
    const int pageWidth = device.width();
    const int pageHeight = device.height();
    const int lineHeight = metrics.height() + metrics.height() / 4;
    const int gap = metrics.horizontalAdvance(QLatin1Char(' '));

    // The widest of the heading and the texts of each column, scaled to the page.
    std::vector<std::vector<QString>> cells(list.rows.size());
    std::vector<int> widths;
    for (size_t c = 0; c < list.columns.size(); ++c)
        widths.push_back(metrics.horizontalAdvance(qs(list.columns[c].label)));
    for (size_t r = 0; r < list.rows.size(); ++r)
        for (size_t c = 0; c < list.columns.size(); ++c) {
            cells[r].push_back(qs(texts.text(list, r, c)));
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(cells[r].back()));
        }
    const int available = pageWidth - gap * static_cast<int>(widths.size() + 1);
    long long total = 0;
    for (int w : widths)
        total += w;
    if (total > available && total > 0)
        for (int& w : widths)
            w = static_cast<int>(static_cast<long long>(w) * available / total);
    std::vector<int> lefts;
    int left = gap;
    for (int w : widths) {
        lefts.push_back(left);
        left += w + gap;
    }

    auto row = [&](int y, const std::vector<QString>& texts2) {
        for (size_t c = 0; c < texts2.size(); ++c) {
            const Qt::Alignment align = list.columns[c].text ? Qt::AlignLeft : Qt::AlignRight;
            painter.drawText(QRect(lefts[c], y, widths[c], lineHeight), align | Qt::AlignVCenter,
                             metrics.elidedText(texts2[c], Qt::ElideRight, widths[c]));
        }
    };
    std::vector<QString> headings;
    for (const MobileListColumn& c : list.columns)
        headings.push_back(qs(c.label));

    int page = 1;
    int y = 0;
    auto pageStart = [&] {
        y = 0;
        QFont bold = font;
        bold.setBold(true);
        bold.setPointSize(12);
        painter.setFont(bold);
        const int titleHeight = QFontMetrics(bold, &device).height();
        painter.drawText(QRect(0, y, pageWidth, titleHeight), Qt::AlignRight, QStringLiteral("Kalvora mobil riport"));
        y += titleHeight;
        painter.drawLine(0, y, pageWidth, y);
        y += lineHeight / 2;
        painter.setFont(font);
        if (page == 1) {
            const std::pair<const char*, std::string> lines[] = {
                {"Eszköz / Felhasználó: ", header.device},
                {"Riport típusa: ", header.reportKind},
                {"Időszak kezdete: ", header.startText},
                {"Időszak vége: ", header.endText},
                {"Számlázott tételek száma: ", std::to_string(list.rows.size())},
                {"Nettó végösszeg: ", header.netSumText}};
            for (const auto& [label, value] : lines) {
                painter.drawText(QRect(0, y, pageWidth, lineHeight), Qt::AlignLeft, qs(label) + qs(value));
                y += lineHeight;
            }
            y += lineHeight / 2;
        }
        QFont bold8 = font;
        bold8.setBold(true);
        painter.setFont(bold8);
        row(y, headings);
        painter.setFont(font);
        y += lineHeight;
        painter.drawLine(0, y, pageWidth, y);
    };
    auto pageFoot = [&] {
        painter.drawText(QRect(0, pageHeight - lineHeight, pageWidth, lineHeight), Qt::AlignRight,
                         QStringLiteral("Oldalszám: %1").arg(page));
    };

    pageStart();
    for (const auto& texts2 : cells) {
        if (y + 2 * lineHeight > pageHeight - lineHeight) {
            pageFoot();
            device.newPage();
            ++page;
            pageStart();
        }
        row(y, texts2);
        y += lineHeight;
    }
    pageFoot();
    painter.end();
    return page;
}

}  // namespace klv::mobile
