#include "main/core/cumulative/cumulativeprintpage.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>
#include <numeric>

namespace klv::cumulative {

std::vector<int> printColumnWidths(const std::vector<int>& widest, int paperMm, int correction)
{
    const int target = paperMm * correction / 100;
    const long long sum = std::accumulate(widest.begin(), widest.end(), 0LL);
    std::vector<int> out;
    for (int w : widest)
        out.push_back(sum > 0 ? static_cast<int>(static_cast<long long>(w) * target / sum) : 0);
    return out;
}

QString printCellText(const ExportDataSet& data, size_t row, size_t field)
{
    return QString::fromStdString(gridText(data.fields[field], data.records[row], field));
}

int printCumulativeList(QPagedPaintDevice& device, const ExportDataSet& data,
                        const std::vector<std::string>& costCentres, const PrintTexts& texts,
                        const PrintOptions& options)
{
    QPainter p(&device);
    const QRect page = p.viewport();
    QFont regular = options.font;
    QFont bold = options.font;
    bold.setBold(true);
    QFont title = options.font;
    title.setBold(true);
    title.setPointSize(13);
    p.setFont(bold);
    const int lineHeight = QFontMetrics(bold, &device).height() + 4;
    const int margin = lineHeight;

    // Widths: the widest caption or text of each column, in device units.
    std::vector<int> widest;
    for (size_t f = 0; f < data.fields.size(); ++f) {
        int w = QFontMetrics(bold, &device).horizontalAdvance(QString::fromStdString(data.fields[f].caption));
        for (size_t r = 0; r < data.records.size(); ++r) {
            const int indent = data.fields[f].name == "NEV" ? static_cast<int>(data.records[r].strl) * 2 : 0;
            const int tw =
                QFontMetrics(bold, &device).horizontalAdvance(QString(indent, ' ') + printCellText(data, r, f));
            if (tw > w)
                w = tw + 2;
        }
        widest.push_back(w);
    }
    // The correction scales millimetres of paper into the units the columns share; here the
    // units are the page's own, so the scale is kept and the page width stands for the paper.
    const int paperMm = static_cast<int>(device.pageLayout().paintRect(QPageLayout::Millimeter).width());
    const std::vector<int> units = printColumnWidths(widest, paperMm, options.widthCorrection);
    const int unitSum = std::accumulate(units.begin(), units.end(), 0);
    const double scale =
        unitSum > 0 ? static_cast<double>(page.width() - 2 * static_cast<int>(data.fields.size()) - 4) / unitSum : 1;
    std::vector<int> left, width;
    int x = 2;
    for (int u : units) {
        left.push_back(x);
        width.push_back(static_cast<int>(u * scale));
        x += width.back() + 2;
    }

    int pageNo = 1;
    int y = 0;
    auto drawTitle = [&] {
        p.setFont(title);
        p.drawText(QRect(2, y, page.width(), lineHeight * 2), Qt::AlignLeft | Qt::AlignVCenter, texts.title);
        y += lineHeight * 2;
        p.setFont(regular);
        for (const QString& line : {texts.listName, texts.printedAt, texts.period}) {
            p.drawText(QRect(2, y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    };
    auto drawHeader = [&] {
        p.setFont(bold);
        for (size_t f = 0; f < data.fields.size(); ++f) {
            const bool text = data.fields[f].kind == ExportKind::Text;
            p.drawText(QRect(left[f], y, width[f], lineHeight),
                       (text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                       QString::fromStdString(data.fields[f].caption));
        }
        y += lineHeight;
        p.drawLine(0, y, page.width(), y);
        y += 2;
    };
    auto drawFooter = [&] {
        p.setFont(regular);
        p.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                   texts.pageWord + " " + QString::number(pageNo));
    };
    auto newPage = [&] {
        drawFooter();
        device.newPage();
        ++pageNo;
        y = 0;
        if (options.perCostCentre)
            drawTitle();
        drawHeader();
    };

    drawTitle();
    drawHeader();
    std::string pageCentre = costCentres.empty() ? std::string() : costCentres.front();
    for (size_t r = 0; r < data.records.size(); ++r) {
        if (y + lineHeight > page.height() - margin)
            newPage();
        const ExportRecord& rec = data.records[r];
        p.setFont(rec.exp == "0" || rec.exp == "2" ? bold : regular);
        for (size_t f = 0; f < data.fields.size(); ++f) {
            const bool text = data.fields[f].kind == ExportKind::Text;
            const int indent = data.fields[f].name == "NEV" ? static_cast<int>(rec.strl) * options.font.pointSize() : 0;
            p.drawText(QRect(left[f] + indent, y, width[f] - indent, lineHeight),
                       (text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, printCellText(data, r, f));
        }
        y += lineHeight;
        // Per cost centre: the next row of another cost centre starts a new page.
        if (options.perCostCentre && r + 1 < data.records.size() && r + 1 < costCentres.size()
            && costCentres[r + 1] != pageCentre) {
            pageCentre = costCentres[r + 1];
            newPage();
        }
    }
    drawFooter();
    return pageNo;
}

}  // namespace klv::cumulative
