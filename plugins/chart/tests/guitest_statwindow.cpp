// The chart window: charts.ini, the menus, paging, the view options, the occupancy drill-down
// by clicks on the bars, and the outputs read back by independent readers.
#include "chartfixture.h"
#include "charttesting.h"

#include "common/numtext.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/plugin/pluginlibrary.h"
#include "plugins/chart/core/chartunits.h"
#include "plugins/chart/ui/chartpanel.h"
#include "plugins/chart/ui/chartpictures.h"
#include "plugins/chart/ui/statwindow.h"
#include "plugins/chart/ui/unitpicker.h"
#include "plugins/chart/ui/viewoptions.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/python.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QEventLoop>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace klv::chart;
using charttest::Call;

// Points the program folder at a bin folder inside the temporary folder, so charts.ini is read and
// written there; the destructor clears the setting so no later test inherits it.
class StatWindow : public charttest::ChartSite {
protected:
    std::string bin = tmp.sub("bin");
    // The window reads this file when it is created and writes it when it is destroyed.
    std::string ini = bin + "charts.ini";

    StatWindow() { klv::paths::setProgramFolder(bin); }
    ~StatWindow() override { klv::paths::setProgramFolder(std::nullopt); }

    // ASSERT_TRUE in a void helper returns only from the helper: a missing action is reported, and
    // the calling test keeps running.
    static void trigger(QWidget& window, const char* name)
    {
        auto* action = window.findChild<QAction*>(name);
        ASSERT_TRUE(action) << name;
        action->trigger();
    }

    // Outgoing calls of n extensions, extension i worth i forints.
    void extensions(int n)
    {
        std::vector<Call> calls;
        // Extension 1000+i is worth i: with n = 120 the dearest is 1120, worth 120, which the
        // distribution chart lists first.
        for (int i = 1; i <= n; ++i)
            calls.push_back({.ext = std::to_string(1000 + i), .date = "2024-03-05", .dur = 60, .value = 1.0 * i});
        outgoing(calls);
    }

    // Clicks the middle of the bar of set `set` at point `index` (the sets stand side by side).
    static void clickBar(ChartPanel& panel, int set, int index)
    {
        // Finds the scene point inside one bar. Bars of category index share barWidth centred on
        // index. Example: 3 sets, width 0.5, set 1: x = index − 0.25 + 1.5 × 0.5 / 3 = index. Half
        // the value's height keeps the point inside the bar.
        QChart* chart = panel.qchart();
        auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().at(0));
        ASSERT_TRUE(series);
        const int sets = static_cast<int>(series->count());
        const double value = series->barSets().at(set)->at(index);
        // A zero bar has no area to click, so the point would miss it.
        ASSERT_GT(value, 0);
        const double x = index - series->barWidth() / 2 + (set + 0.5) * series->barWidth() / sets;
        // Goes from series values to the chart item's position, then to scene coordinates.
        const QPointF scene = chart->mapToScene(chart->mapToPosition(QPointF(x, value / 2), series));
        auto* view = panel.findChild<QChartView*>("ChartView");
        // The view's viewport gets the mouse events; mapFromScene turns the scene point into
        // viewport pixels.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(scene));
    }
};

TEST_F(StatWindow, ChartsIniIsReadAtCreationAndWrittenAtClose)
{
    {
        klv::IniFile file(ini);
        // Max is written back as an index into the top menu: 1 after Top30 was chosen. 7 matches
        // no entry, and the window opens with Top10.
        file.writeInteger("TOP", "Max", 7);
        file.writeInteger("VIEW", "Zoom", 600);
        file.writeInteger("VIEW", "Depth", 0);
        file.writeInteger("VIEW", "Legend", 2);
        // Each value is outside its control's range or picks a non-default choice. Zoom 600 and
        // Depth 0 are clamped, Legend 2 means shown on the right, Multibar 2 means stacked, and
        // Rotation 300 must come back unchanged.
        file.writeInteger("VIEW", "Multibar", 2);
        file.writeInteger("VIEW", "Rotation", 300);
    }
    {
        TfrmStat window(site);
        EXPECT_EQ(window.topN(), 10);
        auto* top = window.findChild<QMenu*>("mnuTop");
        EXPECT_EQ(top->title(), "Top10");
        EXPECT_TRUE(window.findChild<QAction*>("mnuTop10")->isChecked());
        // Values outside a control's range end at its nearest end.
        auto& options = window.viewOptions();
        EXPECT_FALSE(options.isVisible());
        EXPECT_EQ(options.findChild<QScrollBar*>("sbZoom")->value(), 500);
        EXPECT_EQ(options.findChild<QLabel*>("lblZoom")->text(), "500%");
        EXPECT_EQ(options.findChild<QScrollBar*>("sbDepth")->value(), 1);
        EXPECT_TRUE(window.chartPanel().legendShown());
        EXPECT_EQ(window.chartPanel().legendPlace(), LegendPlace::Right);
        EXPECT_EQ(window.chartPanel().defaultBarLayout(), BarLayout::Stacked);
        trigger(window, "mnuTop30");
        EXPECT_EQ(top->title(), "Top30");
    }
    // Read after the window's scope ended, so these are the values written at its close.
    const klv::IniFile file(ini);
    EXPECT_EQ(file.readInteger("TOP", "Max"), 1);
    EXPECT_EQ(file.readInteger("VIEW", "Zoom"), 500);
    EXPECT_EQ(file.readInteger("VIEW", "Depth"), 1);
    EXPECT_EQ(file.readInteger("VIEW", "Rotation"), 300);
    EXPECT_EQ(file.readInteger("VIEW", "Legend"), 2);

    {
        // A window closed without a change writes the index it opened with: 0 for Top10, in place
        // of the 7.
        klv::IniFile(ini).writeInteger("TOP", "Max", 7);
        TfrmStat window(site);
    }
    EXPECT_EQ(klv::IniFile(ini).readInteger("TOP", "Max", -1), 0);
}

TEST_F(StatWindow, AChartOfManyPointsIsPagedByFifty)
{
    // 120 points at fifty a page: pages of 50, 50 and 20, hence "/3 lap".
    extensions(120);
    TfrmStat window(site);
    window.show();
    auto* panel = window.findChild<QWidget*>("pnlBottom");
    auto* prev = window.findChild<QPushButton*>("btnPrev");
    auto* next = window.findChild<QPushButton*>("btnNext");
    auto* edit = window.findChild<QLineEdit*>("edPage");
    auto* label = window.findChild<QLabel*>("lblPage");
    EXPECT_FALSE(panel->isEnabled());  // the first chart is one page

    trigger(window, "mnuOutExtValue");
    ChartPanel& chart = window.chartPanel();
    EXPECT_EQ(chart.chart().title.front(), "Kimenő forgalom eloszlása mellékekre");
    EXPECT_EQ(label->text(), "/3 lap");
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(chart.pageLabels().size(), 50);
    // The dearest extension comes first; a label is the unit in brackets, followed by a name that
    // is empty here.
    EXPECT_EQ(chart.pageLabels().front(), "[1120] ");

    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(chart.page(), 2);
    EXPECT_EQ(edit->text(), "2");
    EXPECT_TRUE(prev->isEnabled());
    edit->clear();
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(chart.page(), 3);
    EXPECT_EQ(chart.pageLabels().size(), 20);
    EXPECT_FALSE(next->isEnabled());
    edit->clear();
    // Text that is not a page number leaves the page as it was.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(chart.page(), 3);

    // The limit stays for later charts of the window: a top 30 is one page, 120 extensions ...
    trigger(window, "mnuTop30");
    trigger(window, "mnuTopCostExt");
    EXPECT_EQ(chart.pageCount(), 1);
    // A top chart of 30 fits within the limit of fifty, so there is one page.
    EXPECT_EQ(chart.chart().series[0].points.size(), 30u);
}

// The texts a chart draws of its own: its title lines, axis labels, axis titles and marks.
QStringList ownTexts(ChartPanel& panel)
{
    QStringList own;
    for (const std::string& line : panel.chart().title)
        own << QString::fromStdString(line);
    for (const ChartSeries& series : panel.chart().series)
        for (const ChartPoint& point : series.points)
            own << QString::fromStdString(point.mark);
    // Category axes add their category names and value axes their labels, the texts the chart
    // itself places along the axes.
    for (QAbstractAxis* axis : panel.qchart()->axes()) {
        own << axis->titleText();
        if (auto* bars = qobject_cast<QBarCategoryAxis*>(axis))
            own << bars->categories();
        else if (auto* values = qobject_cast<QCategoryAxis*>(axis))
            own << values->categoriesLabels();
    }
    for (QString& text : own)
        text = text.simplified();  // as a pie's labels are drawn (HTML)
    return own;
}

// What a chart shows that is none of its own: a text that is not one of its own texts; a line
// that neither spans the plot area (a grid or axis line) nor is a tick standing on the plot
// area's left or bottom edge.
std::vector<std::string> strays(ChartPanel& panel)
{
    QChart* chart = panel.qchart();
    const QStringList own = ownTexts(panel);
    // The plot area in scene coordinates, the same space as the items' bounding rectangles below.
    const QRectF plot = chart->mapRectToScene(chart->plotArea());
    // A 1.5-pixel tolerance absorbs the rounding between chart and scene coordinates.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1.5; };
    std::vector<std::string> found;
    for (QGraphicsItem* item : chart->scene()->items()) {
        if (!item->isVisible())
            continue;
        const QRectF r = item->sceneBoundingRect();
        const std::string where = " at " + std::to_string(int(r.left())) + "," + std::to_string(int(r.top()));
        QString text;
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item))
            text = rich->toPlainText();
        else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            text = simple->text();
        // Lines are checked one by one; empty lines are skipped, so a trailing newline is not
        // reported.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            if (!own.contains(line.simplified()))
                found.push_back("text \"" + line.toStdString() + "\"" + where);
        if (auto* lineItem = dynamic_cast<QGraphicsLineItem*>(item)) {
            const QLineF l(item->mapToScene(lineItem->line().p1()), item->mapToScene(lineItem->line().p2()));
            const double left = std::min(l.x1(), l.x2()), right = std::max(l.x1(), l.x2());
            const double top = std::min(l.y1(), l.y2()), bottom = std::max(l.y1(), l.y2());
            const bool spans = (near(left, plot.left()) && near(right, plot.right()))
                || (near(top, plot.top()) && near(bottom, plot.bottom()));
            // A tick is at most 10 pixels long and meets the plot area's left edge with its right
            // end, or its bottom edge with its top. Example: a line from x 40 to 48 with the
            // plot's left edge at 48 counts as a tick.
            const bool tick = l.length() <= 10 && (near(right, plot.left()) || near(top, plot.bottom()));
            if (!spans && !tick)
                found.push_back("line" + where);
        }
    }
    return found;
}

// The host program opens the chart window from a menu command: the window is built inside a
// handler of a running event loop, so what Qt deletes later stays until that handler returns
// (and the modal window's own loop does not delete it meanwhile). Nothing stray is drawn on
// screen, nor in a saved SVG or PDF, on the first chart or on any later one.
TEST_F(StatWindow, NothingStrayIsDrawnOnAChart)
{
    extensions(12);
    incoming({{.ext = "1001", .date = "2024-03-05", .dur = 0}, {.ext = "1002", .date = "2024-03-05", .dur = 30}});
    const std::string out = tmp.sub("out");
    // The handler below runs inside host.exec(), so the window is built in a running event loop,
    // as the host program builds it.
    QEventLoop host;
    QTimer::singleShot(0, [&] {
        TfrmStat window(site);
        window.resize(800, 600);
        window.show();
        ChartPanel& chart = window.chartPanel();
        EXPECT_EQ(strays(chart), std::vector<std::string>{}) << "the first chart";
        for (const char* command :
             {"mnuOutExtValue", "mnuTopCostExt", "mnuTopOutExt", "mnuInExtRing", "mnuInExtRatio"}) {
            trigger(window, command);
            EXPECT_EQ(strays(chart), std::vector<std::string>{}) << command;
        }
        // ChooseSaveFile pops one answer per save. Type row 1 gives the SVG and row 2 the PDF, so
        // the two saves write chart.svg and chart.pdf.
        std::vector<TfrmStat::SaveChoice> answers = {{out + "chart", 1}, {out + "chart", 2}};
        window.ChooseSaveFile = [&](const QString&) {
            std::optional<TfrmStat::SaveChoice> c = answers.front();
            answers.erase(answers.begin());
            return c;
        };
        trigger(window, "mnuSaveAs");
        trigger(window, "mnuSaveAs");
        const std::string svg = klv::testing::runPython(R"(
import sys, xml.etree.ElementTree as E
for t in E.parse(sys.argv[1]).getroot().iter('{http://www.w3.org/2000/svg}text'):
    print(''.join(t.itertext()).strip())
)",
                                                        {out + "chart.svg"})
                                    .output;
        const QStringList own = ownTexts(chart);  // the legend is hidden
        std::istringstream lines(svg);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.empty() || own.contains(QString::fromStdString(line).simplified()))
                << "\"" << line << "\" in the SVG";
        const std::string pdf = charttest::commandOutput("pdftotext '" + out + "chart.pdf' -");
        // Neither three dots nor the single ellipsis character may appear in the PDF's text, so no
        // label was shortened to fit.
        EXPECT_EQ(pdf.find("..."), std::string::npos) << pdf;
        EXPECT_EQ(pdf.find("…"), std::string::npos) << pdf;
        host.quit();
    });
    // A watchdog: if the handler has not finished after 30 seconds, the test fails and the loop
    // ends.
    QTimer::singleShot(30000, &host, [&] {
        ADD_FAILURE() << "the chart window did not finish";
        host.quit();
    });
    host.exec();
}

TEST_F(StatWindow, ViewOptionsActOnTheChartAtOnce)
{
    // A zero-length and a 30-second incoming call on one extension give the answer ratio chart two
    // non-empty series.
    incoming({{.ext = "201", .date = "2024-03-05", .dur = 0}, {.ext = "201", .date = "2024-03-05", .dur = 30}});
    extension("201", "Kovács");
    TfrmStat window(site);
    window.show();
    trigger(window, "mnuSettings");
    auto& options = window.viewOptions();
    EXPECT_TRUE(options.isVisible());
    ChartPanel& chart = window.chartPanel();

    // "Nincs" hides the legend and keeps its place.
    options.findChild<QRadioButton*>("rgLegendItem3")->click();
    EXPECT_TRUE(chart.legendShown());
    EXPECT_EQ(chart.legendPlace(), LegendPlace::Top);
    options.findChild<QRadioButton*>("rgLegendItem0")->click();
    EXPECT_FALSE(chart.legendShown());
    EXPECT_EQ(chart.legendPlace(), LegendPlace::Top);

    // The answer ratio chart stacks its own series; a layout chosen afterwards applies to it.
    trigger(window, "mnuInExtRatio");
    // The answer ratio chart chooses stacking itself and labels its legend by series rather than
    // by point.
    EXPECT_EQ(chart.barLayout(), BarLayout::Stacked);
    EXPECT_EQ(chart.chart().legendStyle, LegendStyle::Series);
    options.findChild<QRadioButton*>("rgMultibarItem1")->click();
    EXPECT_EQ(chart.barLayout(), BarLayout::SideBySide);
    // A layout picked in the options becomes the window's default as well as the current chart's
    // layout.
    EXPECT_EQ(chart.defaultBarLayout(), BarLayout::SideBySide);

    auto* cb3D = options.findChild<QCheckBox*>("cb3D");
    auto* gb3D = options.findChild<QGroupBox*>("gb3D");
    // The 3D settings stay disabled until the 3D box is ticked.
    EXPECT_FALSE(gb3D->isEnabled());
    cb3D->click();
    EXPECT_TRUE(gb3D->isEnabled());
    // The orthogonal view has no rotation, so its scroll bar is disabled, while zoom still
    // applies.
    options.findChild<QCheckBox*>("cbOrtho")->click();
    EXPECT_FALSE(options.findChild<QScrollBar*>("sbRotation")->isEnabled());
    EXPECT_TRUE(options.findChild<QScrollBar*>("sbZoom")->isEnabled());

    // Zoom and scroll buttons.
    const auto before = chart.valueRange();
    options.findChild<QWidget*>("btnUp")->setFocus();
    QTest::mouseClick(options.findChild<QWidget*>("btnUp"), Qt::LeftButton);
    const auto after = chart.valueRange();
    // One press of Up moves the range by a hundredth of its larger absolute bound. Example: a
    // range of 0 to 50 starts at 0.5 afterwards.
    EXPECT_NEAR(after.first - before.first, std::max(std::fabs(before.first), std::fabs(before.second)) / 100, 1e-9);

    // Closing only hides; "Beállítások" shows the same window again.
    options.close();
    EXPECT_FALSE(options.isVisible());
    trigger(window, "mnuSettings");
    EXPECT_TRUE(options.isVisible());
    // The window was only hidden, so the 3D box is still ticked.
    EXPECT_TRUE(cb3D->isChecked());
}

// Ten extensions of a cost centre, one with an older version, two of them busy at once: the
// month shows 20 %, each unit counted once. The same for five trunk lines of a group.
TEST_F(StatWindow, OccupancyCountsEachChosenUnitOnce)
{
    costCentre("K1", "Kereskedelem", "------");
    for (int i = 1; i <= 10; ++i)
        extension(std::to_string(100 + i), "Mellék " + std::to_string(i), "K1");
    // An older version of extension 101; it must not add an eleventh child under the group.
    extension("101", "Régi név", "K1", "2024-01-31");
    lineGroup(1, -1, "Városi");
    for (int i = 1; i <= 5; ++i)
        line("0" + std::to_string(i), "555000" + std::to_string(i), 1);
    // An older version of port 01, for the same check on the trunk lines.
    line("01", "régi szám", 1, "2024-01-31");
    // The calls run from 36000 to 36060 and from 36030 to 36090, so both units are busy between
    // 36030 and 36060. Two busy units give 200 / units: 20 % of 10 extensions or 40 % of 5 lines.
    outgoing({{.ext = "101", .date = "2024-03-05", .start = 36000, .dur = 60, .co = "01"},
              {.ext = "102", .date = "2024-03-05", .start = 36030, .dur = 60, .co = "02"}});
    TfrmStat window(site);
    window.show();
    struct Case {
        const char* command;
        const char* group;
        int units;
    };
    for (const Case c : {Case{"mnuFoglExt", "Kereskedelem", 10}, Case{"mnuFoglCo", "Városi", 5}}) {
        SCOPED_TRACE(c.command);
        // Answers the next modal dialog with the handler given to then() and records the dialog's
        // object name in seen().
        input::ModalScript modals;
        modals.then([&](QDialog* picker) {
            auto* tree = picker->findChild<QTreeWidget*>("TreeView1");
            const QList<QTreeWidgetItem*> found = tree->findItems(c.group, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            ASSERT_EQ(found[0]->childCount(), c.units) << "each unit once in the tree";
            found[0]->setSelected(true);
            picker->findChild<QPushButton*>("btnOk")->click();
        });
        trigger(window, c.command);
        EXPECT_EQ(modals.seen(), std::vector<std::string>{"frmGetUnits"});
        const ChartData& month = window.chartPanel().chart();
        ASSERT_EQ(month.series.size(), 3u);
        ASSERT_EQ(month.series[0].title, "Max egyidőben");
        // points[4] is the fifth day of the month, the date of both calls.
        EXPECT_DOUBLE_EQ(month.series[0].points[4].y, 200.0 / c.units);
        klv::Database db(site);
        // The picker writes one row per chosen unit, so the count equals the group's units,
        // without the older versions.
        EXPECT_EQ(countChartUnits(db), c.units);
    }
}

// Pictures of the picker with a unit of two versions and of the month it charts.
TEST_F(StatWindow, DISABLED_ScreenshotOccupancy)
{
    // The DISABLED_ prefix keeps gtest from running the test unless disabled tests are requested.
    KLV_SCREENSHOTS_ONLY();
    costCentre("K1", "Kereskedelem", "------");
    for (int i = 1; i <= 10; ++i)
        extension(std::to_string(100 + i), "Mellék " + std::to_string(i), "K1");
    extension("101", "Régi név", "K1", "2024-01-31");
    outgoing({{.ext = "101", .date = "2024-03-05", .start = 36000, .dur = 60},
              {.ext = "102", .date = "2024-03-05", .start = 36030, .dur = 60}});
    TfrmStat window(site);
    window.resize(1000, 650);
    window.show();
    input::ModalScript modals;
    modals.then([&](QDialog* picker) {
        auto* tree = picker->findChild<QTreeWidget*>("TreeView1");
        QTreeWidgetItem* group = tree->findItems("Kereskedelem", Qt::MatchExactly).front();
        tree->expandItem(group);
        group->setSelected(true);
        klv::testing::saveScreenshot(*picker, "occupancy_picker.png");
        picker->findChild<QPushButton*>("btnOk")->click();
    });
    trigger(window, "mnuFoglExt");
    klv::testing::saveScreenshot(window, "occupancy_month.png");
}

TEST_F(StatWindow, OccupancyDrillsDownByClicksAndBackUp)
{
    outgoing({{.ext = "201", .date = "2024-03-05", .start = 36000, .dur = 60},
              {.ext = "201", .date = "2024-03-05", .start = 39570, .dur = 90}});
    TfrmStat window(site);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Replaces the picker dialog: it writes the unit list directly and returns true, as an OK
    // would.
    window.PickUnits = [&](UnitMode mode) {
        EXPECT_EQ(mode, UnitMode::Extensions);
        klv::Database db(site);
        writeChartUnits(db, {"201"});
        return true;
    };
    auto* back = window.findChild<QAction*>("mnuBack");
    EXPECT_FALSE(back->isEnabled());
    trigger(window, "mnuFoglExt");
    ChartPanel& chart = window.chartPanel();
    EXPECT_EQ(chart.chart().title.front(), "Mellékek foglaltsága a kigyűjtött időszakban.");
    EXPECT_EQ(window.viewLevel(), 0);
    // Pending events are handled before clickBar reads the bars' positions from the chart.
    QApplication::processEvents();

    clickBar(chart, 0, 4);  // "hónap 5. napja"
    EXPECT_EQ(chart.chart().title.front(), "Hónap 5. napján:");
    EXPECT_EQ(window.viewLevel(), 1);
    EXPECT_TRUE(back->isEnabled());
    QApplication::processEvents();

    clickBar(chart, 1, 10);  // hour 10 of "Kimenő"
    ASSERT_EQ(window.viewLevel(), 2);
    EXPECT_EQ(chart.pageLabels().front(), "10:00:00");
    // The 90-second call covers minute 59 of hour 10 with the single chosen extension busy, which
    // is 100 %.
    EXPECT_DOUBLE_EQ(chart.chart().series[1].points[59].y, 100);

    // The month view's data as a workbook: a title row, the series titles from the second
    // column and a row per day.
    window.ChooseSaveFile = [&](const QString&) {
        return std::optional<TfrmStat::SaveChoice>(TfrmStat::SaveChoice{tmp.path() + "month", 0});
    };
    // Two steps up, from the hour view through the day view to the month.
    back->trigger();
    back->trigger();
    ASSERT_EQ(window.viewLevel(), 0);
    trigger(window, "mnuExport");
    const klv::testing::PythonRun run = klv::testing::runPython(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(s.nrows, s.cell_value(0, 0))
print(s.row_values(1))
print(s.row_values(2)[0], s.row_values(6), s.row_values(32)[0])
)",
                                                                {tmp.path() + "month.xls"});
    // 33 rows: the title row, the row of series titles, and one row for each of the 31 days. Row 6
    // is day 5, the busy day, at 100 % for the maximum and for outgoing calls.
    EXPECT_EQ(run.output,
              "33 Mellékek foglaltsága a kigyűjtött időszakban.\n"
              "['', 'Max egyidőben', 'Bejövő', 'Kimenő']\n"
              "hónap 1. napja ['hónap 5. napja', 100.0, 0.0, 100.0] hónap 31. napja\n");
    // Drills down again, so the remembered views are two levels deep before another chart is
    // chosen.
    clickBar(chart, 0, 4);
    clickBar(chart, 1, 10);
    ASSERT_EQ(window.viewLevel(), 2);

    // Another chart keeps the level; "Vissza" rebuilds the remembered occupancy views.
    trigger(window, "mnuOutExtCount");
    // A chart other than occupancy has no click action, so its bars do not drill down.
    EXPECT_EQ(chart.chart().click, ClickAction::None);
    back->trigger();
    EXPECT_EQ(chart.chart().title.front(), "Hónap 5. napján:");
    EXPECT_EQ(window.viewLevel(), 1);
    EXPECT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_EQ(window.viewLevel(), 0);
    EXPECT_FALSE(back->isEnabled());
    // The month view is rebuilt with one point per day.
    EXPECT_EQ(chart.chart().series[0].points.size(), 31u);
}

TEST_F(StatWindow, ThePickerWritesTheUnitsOfTheTopmostChosenNodes)
{
    // A cost centre with an empty code and the parent "------" is the root that the picker shows
    // as its single top item.
    costCentre("", "Telephely", "------");
    costCentre("K1", "Kereskedelem", "");
    costCentre("K2", "Bolt", "K1");
    extension("201", "Kovács", "K1");
    extension("202", "Nagy", "K2");
    extension("203", "Szabó");
    struct Case {
        const char* name;
        std::vector<QString> selected;
        std::vector<std::string> units;
    };
    const Case cases[] = {
        // A unit under a chosen group counts once, a grandchild chosen as well too.
        {"group and its unit", {"Kereskedelem", "[201] Kovács"}, {"202", "201"}},
        {"group and a grandchild", {"Kereskedelem", "[202] Nagy"}, {"202", "201"}},
        {"the default group", {"Telephely"}, {"202", "201", "203"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmGetUnits picker;
        // Queued before Execute, which blocks in the dialog's own loop; the handler's timer fires
        // inside that loop.
        charttest::answerNextModal([&](QDialog* d) {
            auto* tree = d->findChild<QTreeWidget*>("TreeView1");
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            QTreeWidgetItem* top = tree->topLevelItem(0);
            EXPECT_EQ(top->text(0), "Telephely");
            // Groups below a visible group know their children before they are opened.
            tree->expandItem(top);
            QTreeWidgetItem* trade = top->child(0);
            // Two children under the trade group: its sub-group and its own extension.
            ASSERT_EQ(trade->childCount(), 2);
            tree->expandItem(trade);
            tree->expandItem(trade->child(0));
            for (const QString& text : c.selected)
                for (QTreeWidgetItem* item : tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive))
                    item->setSelected(true);
            QTest::mouseClick(d->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        });
        ASSERT_EQ(picker.Execute(UnitMode::Extensions, site), QDialog::Accepted);
        klv::Database db(site);
        // rowid order is the order in which the picker wrote the units.
        klv::Statement q = db.prepare("SELECT UNIT FROM \"tmpChart.db\" ORDER BY rowid");
        std::vector<std::string> units;
        while (q.next())
            units.push_back(q.field(0).text());
        EXPECT_EQ(units, c.units);
    }
}

TEST_F(StatWindow, AnEngineErrorIsShownAndTheChartKeepsWhatWasMade)
{
    // Without this table the account chart's query fails in the engine.
    klv::Database(site).dropTable("account.dbf");
    TfrmStat window(site);
    trigger(window, "mnuOutAccValue");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_NE(notifier.texts()[0].find("account.dbf"), std::string::npos);
    // The title was set before the failure and stays on the chart.
    EXPECT_EQ(window.chartPanel().chart().title.front(), "Kimenő forgalom eloszlása témakódokra");
}

// Both save dialogs of the window are the programs' one: the format chosen gives the ending after
// what was typed, a quote is refused with its reason, an existing file is replaced after a question.
TEST_F(StatWindow, TheSaveDialogsTakeTheChosenFormatAndAskBeforeReplacing)
{
    extension("201", "Kovács");
    incoming({{.ext = "201", .date = "2024-03-05", .dur = 3600}});
    TfrmStat window(site);
    window.resize(800, 600);
    window.show();
    trigger(window, "mnuInExtDur");
    const std::string out = tmp.sub("out");
    const struct {
        const char* action;
        int typeRow;
        const char* typed;
        const char* file;
        std::string starts;
    } cases[] = {
        {"mnuExport", 0, "adat.v1", "adat.v1.xls", "\xD0\xCF\x11\xE0"},
        {"mnuExport", 1, "adat.v1", "adat.v1.csv", "Időtartam"},
        {"mnuSaveAs", 3, "kep.v1", "kep.v1.png", "\x89PNG"},
        {"mnuSaveAs", 1, "kep.v1", "kep.v1.svg", "<?xml"},
    };
    // One script for all cases: each case queues its own answer, and pending() shows it was used.
    input::ModalScript dialogs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        notifier.clear();
        const std::string file = out + c.file;
        // An existing file, so saving must ask before it replaces it.
        klv::writeFileAtomic(file, "old");
        dialogs.then([&](QDialog* d) {
            EXPECT_EQ(d->objectName(), "SaveDialog1");
            // Gives two names in turn: the first contains a quote and is refused, then the second
            // is accepted.
            input::answerSaveDialog(d, c.typeRow,
                                    {QString::fromStdString(out + "a\"b"), QString::fromStdString(out + c.typed)});
        });
        // Queued in the order the boxes appear: Ok closes the refusal of the quote, Yes confirms
        // the replacement.
        notifier.queueButton(klv::MsgButton::Ok);
        notifier.queueButton(klv::MsgButton::Yes);
        trigger(window, c.action);
        EXPECT_EQ(dialogs.pending(), 0u);
        ASSERT_EQ(notifier.texts().size(), 2u);
        EXPECT_NE(notifier.texts()[0].find("idézőjelet"), std::string::npos);
        EXPECT_EQ(notifier.messages()[1].type, klv::MsgType::Confirmation);
        const std::string written = klv::readFileBytes(file).bytes;
        // The file now starts with the bytes given for the case, so "old" was replaced in the
        // chosen format.
        EXPECT_EQ(written.substr(0, c.starts.size()), c.starts);
        std::filesystem::remove(file);
        // After the file is removed the folder is empty, so no temporary or second file was left
        // beside it.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing beside it";
    }
}

TEST_F(StatWindow, DataExportAndPicturesReadBack)
{
    extension("201", "Kovács");
    incoming({{.ext = "201", .date = "2024-03-05", .dur = 3600}, {.ext = "201", .date = "2024-03-06", .dur = 125}});
    TfrmStat window(site);
    window.resize(800, 600);
    window.show();
    trigger(window, "mnuInExtDur");
    const std::string out = tmp.sub("out");

    std::vector<TfrmStat::SaveChoice> answers;
    window.ChooseSaveFile = [&](const QString&) -> std::optional<TfrmStat::SaveChoice> {
        // An empty list answers as a cancelled dialog.
        if (answers.empty())
            return std::nullopt;
        TfrmStat::SaveChoice c = answers.front();
        answers.erase(answers.begin());
        return c;
    };

    // Text: the minutes with the program's decimal separator; the chosen format's ending follows
    // a typed one, which stays.
    klv::setDecimalSeparator(',');
    // Row 1 writes CSV: "dur" becomes dur.csv, and "dur.txt" keeps its typed ending and becomes
    // dur.txt.csv.
    answers = {{out + "dur", 1}, {out + "dur.txt", 1}};
    trigger(window, "mnuExport");
    trigger(window, "mnuExport");
    for (const char* name : {"dur.csv", "dur.txt.csv"}) {
        std::ifstream file(out + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // 3600 + 125 = 3725 seconds, divided by 60, gives 62.0833333333333 minutes, written with a
        // comma as the separator.
        EXPECT_EQ(text, "Időtartam (perc)\r\n62,0833333333333\r\n") << name;
    }
    EXPECT_FALSE(fs::exists(out + "dur.txt"));
    // Set back to a point so the tests after this one use the usual separator.
    klv::setDecimalSeparator('.');

    // Pictures: PNG and BMP of the chart's size, SVG and PDF with the chart's texts.
    answers = {{out + "chart", 3}, {out + "chart", 0}, {out + "chart", 1}, {out + "chart", 2}};
    for (int i = 0; i < 4; ++i)
        trigger(window, "mnuSaveAs");
    const QSize size = window.chartPanel().size();
    trigger(window, "mnuCopy");
    // The copied image has the chart panel's size, as the saved pixel pictures do.
    EXPECT_EQ(QApplication::clipboard()->image().size(), size);
    for (const char* name : {"chart.png", "chart.bmp"}) {
        QImageReader reader(QString::fromStdString(out + name));
        EXPECT_EQ(reader.size(), size) << name;
    }
    const std::string svg = klv::testing::runPython(R"(
import sys, xml.etree.ElementTree as E
r = E.parse(sys.argv[1]).getroot()
print(r.tag.split('}')[-1])
print(' '.join(t.strip() for t in r.itertext() if t.strip()))
)",
                                                    {out + "chart.svg"})
                                .output;
    EXPECT_EQ(svg.substr(0, 4), "svg\n");
    EXPECT_NE(svg.find("Bejövő forgalom eloszlása mellékekre"), std::string::npos) << svg;
    // 3725 seconds written as hours, minutes and seconds.
    EXPECT_NE(svg.find("1:02:05"), std::string::npos);
    const std::string pdf = charttest::commandOutput("pdftotext '" + out + "chart.pdf' -");
    EXPECT_NE(pdf.find("tartam szerint."), std::string::npos) << pdf;
    EXPECT_TRUE(notifier.texts().empty());

    // A file that cannot be made reaches the error box.
    answers = {{out + "missing/chart.png", 3}};
    trigger(window, "mnuSaveAs");
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_NE(notifier.texts()[0].find("missing/chart.png"), std::string::npos);
}

// A PDF picture is drawn 72 dots to the inch, a pixel of the chart to a point: the legend's
// texts come out as wide as the legend measured them on the screen.
TEST_F(StatWindow, APicturesLegendIsDrawnAsItWasMeasured)
{
    extension("201", "Kovács");
    incoming({{.ext = "201", .date = "2024-03-05", .dur = 0}, {.ext = "201", .date = "2024-03-05", .dur = 30}});
    TfrmStat window(site);
    window.resize(800, 600);
    window.show();
    trigger(window, "mnuSettings");
    window.viewOptions().findChild<QRadioButton*>("rgLegendItem2")->click();  // "Jobbra"
    window.viewOptions().close();
    trigger(window, "mnuInExtRatio");
    const std::string pdf = tmp.path() + "legend.pdf";
    window.ChooseSaveFile = [&](const QString&) { return std::optional<TfrmStat::SaveChoice>({pdf, 2}); };
    trigger(window, "mnuSaveAs");
    // The words of the PDF with their boxes, read by pdftotext.
    const std::string words = charttest::commandOutput("pdftotext -bbox '" + pdf + "' -");
    std::smatch m;
    // Takes the left and right edges of the word's box from the -bbox output.
    ASSERT_TRUE(std::regex_search(words, m, std::regex("xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>Megválaszolt<")))
        << words;
    const double printed = std::stod(m[2]) - std::stod(m[1]);
    const int measured = window.findChild<QWidget*>("Legend")->fontMetrics().horizontalAdvance("Megválaszolt");
    // Within 10 % of the screen width, so the legend box measured on screen still holds its text
    // in the PDF.
    EXPECT_NEAR(printed, measured, measured * 0.1);
}

TEST_F(StatWindow, PrintingPutsTheTitleAndTheChartOnAPage)
{
    outgoing({{.ext = "201", .date = "2024-03-05", .dur = 60, .value = 10}});
    TfrmStat window(site);
    window.show();
    trigger(window, "mnuOutExtValue");
    const std::string pdf = tmp.path() + "print.pdf";
    // Stands in for the printer dialog; returning true acts as its OK.
    window.PrinterSetup = [](QPrinter& printer) {
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    trigger(window, "mnuPrinterSetup");
    // Sends the print job to a PDF file, so the page can be read back.
    window.printer().setOutputFormat(QPrinter::PdfFormat);
    window.printer().setOutputFileName(QString::fromStdString(pdf));
    trigger(window, "mnuPrint");
    const std::string text = charttest::commandOutput("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Kalvora statisztikák"), std::string::npos) << text;
    const std::string info = charttest::commandOutput("pdfinfo '" + pdf + "'");
    // One A4 page in landscape: 842 x 595 points.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +842 x 595"))) << info;

    // The preview is modal and returns when closed.
    charttest::answerNextModal([](QDialog* d) { d->reject(); }, &window);
    trigger(window, "mnuPreview");
    EXPECT_TRUE(notifier.texts().empty());
}

TEST_F(StatWindow, StatShowsTheWindowFromTheLoadedLibrary)
{
    outgoing({{.ext = "201", .date = "2024-03-05", .dur = 60, .value = 10}});
    klv::PluginLibrary library(KLV_BIN_DIR "/libklvchart.so");
    auto stat = library.symbol<void (*)(const char*)>("Stat");
    ASSERT_TRUE(stat) << library.errorText();
    bool shown = false;
    // Queued before stat(), which does not return until the window is closed.
    charttest::answerNextModal([&](QDialog* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), "Statisztikák");
        // A chart of the folder given (without its trailing "/"): no engine error.
        auto* item = d->findChild<QAction*>("mnuOutExtValue");
        ASSERT_TRUE(item);
        item->trigger();
        d->close();
    });
    // The folder without its trailing "/": Stat adds it before building the window.
    stat(site.substr(0, site.size() - 1).c_str());
    EXPECT_TRUE(shown);
    // gtest builds the streamed message only when the expectation fails, so front() is reached
    // only when there is a text.
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    EXPECT_TRUE(fs::exists(ini));  // written at close into the host's program folder
}

}  // namespace

int main(int argc, char** argv)
{
    // The QApplication comes first, since the tests build widgets; it takes Qt's own options from
    // argv before gtest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
