// The texts of the chart outputs: axis labels and marks, the data export text, and paging.
#include "common/numtext.h"
#include "platform/xls/workbook.h"
#include "plugins/chart/core/chartcsv.h"
#include "plugins/chart/core/chartnumbers.h"
#include "plugins/chart/core/chartpaging.h"
#include "plugins/chart/core/chartxls.h"
#include "testsupport/python.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

namespace {

using namespace klv::chart;

// Numbers are grouped by spaces and use a comma as the decimal mark. TimeOfDay reads its input as
// a fraction of a day, while durationMark reads minutes and writes h:mm:ss. A percent mark over a
// zero total gives "0 %".
TEST(ChartNumbers, LabelsAndMarksInTheWindowsForms)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {axisLabel(1234567, AxisFormat::Integer), "1 234 567"},
        {axisLabel(1245.5, AxisFormat::TwoDecimals), "1 245,50"},
        {axisLabel(-1500, AxisFormat::TwoDecimals), "-1 500,00"},
        {axisLabel(100, AxisFormat::Percent), "100 %"},
        {axisLabel(12.0 / 86400, AxisFormat::TimeOfDay), "00:00:12"},
        {axisLabel(3725.0 / 86400, AxisFormat::TimeOfDay), "01:02:05"},
        {valueMark(1245), "1 245"},
        {valueMark(62.0833333), "62,083"},
        {percentMark(1, 3), "33,33 %"},
        {percentMark(5, 0), "0 %"},
        {durationMark(3725.0 / 60), "1:02:05"},
        {durationMark(7507.0 / 60), "2:05:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(ChartCsv, OneLinePerPointOfTheFirstSeries)
{
    // The decimal separator is global state. It is set to a comma here and put back to a dot
    // before the test ends.
    klv::setDecimalSeparator(',');
    ChartData chart;
    chart.series = {
        ChartSeries{.title = "Megválaszolt", .points = {{"a", 2}, {"b", 62.083333333333336}, {"c", 1e-3}}},
        ChartSeries{.title = "Nem megválaszolt", .points = {{"a", 1}}},
        ChartSeries{.title = "Több", .points = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}},
    };
    // An empty field where a series has fewer points, the extra points of another left out.
    EXPECT_EQ(chartCsv(chart),
              "Megválaszolt;Nem megválaszolt;Több\r\n"
              "2;1;1\r\n"
              "62,0833333333333;;2\r\n"
              "0,001;;3\r\n");
    klv::setDecimalSeparator('.');
    EXPECT_EQ(chartCsv(ChartData{}), "");
}

TEST(ChartXls, TitleHeaderAndEverySeriesInFull)
{
    klv::testing::TempFolder tmp;
    ChartData chart;
    chart.title = {"Megválaszolt / Nem megválaszolt hívások aránya mellékekre", "második sor"};
    chart.series = {
        ChartSeries{.title = "Megválaszolt", .points = {{"[201] Kovács", 2}, {"[202] Nagy", 0.5}}},
        ChartSeries{.title = "Nem megválaszolt", .points = {{"[201] Kovács", 1}, {"x", 7}, {"y", 8}}},
    };
    writeChartXls(chart, tmp.path() + "chart.xls");
    // The workbook is read back with xlrd, which checks cell values, the bold font of the first
    // title cell and the bottom border under the header.
    const klv::testing::PythonRun run = klv::testing::runPython(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    print('|'.join(repr(s.cell_value(r, c)) for c in range(s.ncols)))
print(b.font_list[b.xf_list[s.cell_xf_index(0, 0)].font_index].bold,
      b.xf_list[s.cell_xf_index(2, 1)].border.bottom_line_style)
)",
                                                                {tmp.path() + "chart.xls"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The title lines come first, then a header row with an empty corner cell. Data rows follow
    // until the longest series runs out, and their labels come from the first series only, so "x"
    // and "y" do not appear.
    EXPECT_EQ(run.output,
              "'Megválaszolt / Nem megválaszolt hívások aránya mellékekre'|''|''\n"
              "'második sor'|''|''\n"
              "''|'Megválaszolt'|'Nem megválaszolt'\n"
              "'[201] Kovács'|2.0|1.0\n"
              "'[202] Nagy'|0.5|7.0\n"
              "''|''|8.0\n"
              "1 1\n");
    // A workbook that cannot be written leaves no file.
    EXPECT_THROW(writeChartXls(chart, tmp.path() + "missing/chart.xls"), klv::xls::XlsError);
}

TEST(ChartPaging, PagesOfAPointsPerPageLimit)
{
    struct Case {
        size_t points;
        int perPage;
        int page;
        int pages;
        PageRange range;
    };
    // A page past the end gives the last page, a per-page limit of 0 puts every point on one page,
    // and zero points still count as one empty page. For example, 120 points at 50 per page make 3
    // pages, and page 3 starts at 100 with 20 points.
    const Case cases[] = {
        {120, 50, 1, 3, {0, 50}}, {120, 50, 3, 3, {100, 20}}, {120, 50, 9, 3, {100, 20}},
        {120, 0, 1, 1, {0, 120}}, {31, 50, 1, 1, {0, 31}},    {0, 50, 1, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + "/" + std::to_string(c.perPage) + "@" + std::to_string(c.page));
        EXPECT_EQ(pageCount(c.points, c.perPage), c.pages);
        const PageRange r = pageRange(c.points, c.perPage, c.page);
        EXPECT_EQ(r.first, c.range.first);
        EXPECT_EQ(r.count, c.range.count);
    }
}

}  // namespace
