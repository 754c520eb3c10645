/*
 * Writes a chart's title lines, series headers and point rows into a workbook with one sheet named
 * Munka1, then saves it.
 */
#include "plugins/chart/core/chartxls.h"

#include "platform/xls/workbook.h"

namespace klv::chart {

void writeChartXls(const ChartData& chart, const std::string& path)
{
    xls::Workbook book(path);
    // The plain font is added before the bold one; only the bold font's index is used by the two
    // styles.
    book.addFont(xls::Font{});
    const int boldFont = book.addFont(xls::Font{.bold = true});
    const int bold = book.addStyle(xls::CellStyle{.font = boldFont});
    const int header = book.addStyle(xls::CellStyle{.font = boldFont, .bottomBorder = true});
    xls::Sheet& sheet = book.addSheet("Munka1");

    int row = 0;
    for (const std::string& line : chart.title)
        sheet.writeText(row++, 0, line, bold);
    for (size_t s = 0; s < chart.series.size(); ++s)
        sheet.writeText(row, static_cast<int>(s) + 1, chart.series[s].title, header);
    ++row;
    // pointCount() sets the number of rows. A value is written only where that series has point i,
    // and labels come only from the first series.
    for (size_t i = 0; i < chart.pointCount(); ++i) {
        if (!chart.series.empty() && i < chart.series.front().points.size())
            sheet.writeText(row, 0, chart.series.front().points[i].label);
        for (size_t s = 0; s < chart.series.size(); ++s)
            if (i < chart.series[s].points.size())
                sheet.writeNumber(row, static_cast<int>(s) + 1, chart.series[s].points[i].y);
        ++row;
    }
    // Only the label column is widened; the value columns keep their default width.
    sheet.setColumnWidth(0, 30);
    book.save();
}

}  // namespace klv::chart
