// The statistics window as its user works it: a traffic chart from the menu through the unit
// picker (the window's own dialogs answered as they open), drawn and saved as a PNG picture, the
// busy table shown and exported through the save dialog (a file that is there replaced once the
// user says so), the answer chart, the messages of an empty choice or period, and the settings
// kept in Chart.ini. scripts/screenshots.sh saves the window's pictures.

#include "statisticstesting.h"

#include "main/ui/statistics/callnumberdialog.h"
#include "main/ui/statistics/statchartview.h"
#include "main/ui/statistics/statisticswindow.h"
#include "main/ui/statistics/stattimedialog.h"
#include "main/ui/statistics/trunkgrouppickerdialog.h"
#include "main/ui/statistics/unitpickerdialog.h"
#include "platform/ini/inifile.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/files.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>

using namespace klv;
using namespace klv::statistics;
using statisticstest::Call;
using statisticstest::hms;

namespace {

void trigger(QWidget* w, const char* name)
{
    QAction* a = w->findChild<QAction*>(name);
    ASSERT_NE(a, nullptr) << name;
    a->trigger();
}

// Share of the picture's pixels that are not white.
double inked(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            n += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    return double(n) / ((image.height() / 2) * (image.width() / 2));
}

class StatWindow : public statisticstest::StatSite {
protected:
    ScriptedNotifier notifier;
    MainSettings settings;
    // Answers the dialogs the window opens, in order.
    input::ModalScript dialogs;

    StatWindow()
    {
        settings.SiteDataPath = site + "/";
        addTrunk("T1", 1, "", 1, 0, "555-1");
        addTrunk("T2", 1, "", 1, 0, "555-2");
        addExtension("101", "Anna");
        addExtension("102", "Béla");
        for (int d = 1; d <= 20; ++d)
            addCall(Call("101", Date{2024, 3, d}, hms(8 + d % 6, 0))
                        .withCo(d % 2 ? "T1" : "T2")
                        .withValue(d * 10)
                        .withDur(30 + 60 * d));
        addCall(Call("102", Date{2024, 3, 5}, hms(9, 0)).withCo("T1").withDur(300).withCalled("0612"), true);
        addCollectedIncoming("101", 60, 8);
        addCollectedIncoming("101", 0, 20);
        addCollectedIncoming("102", 30, 4);
    }

    std::unique_ptr<TStatistic> window()
    {
        auto w = std::make_unique<TStatistic>(settings);
        w->dateDialog()->setDate(2024, 2, 4);  // 2024 March 5th
        return w;
    }

    static void click(QDialog* d, const char* button)
    {
        auto* b = d->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The unit picker: every unit chosen ("Mind >>") or none, then OK.
    void chooseUnits(bool all = true)
    {
        dialogs.then([all](QDialog* d) {
            EXPECT_EQ(d->objectName(), "frmStatValaszt");
            if (all)
                click(d, "btnAddAll");
            click(d, "btnOk");
        });
    }

    // The trunk-group tree: its first group clicked, then OK.
    void chooseFirstGroup()
    {
        dialogs.then([](QDialog* d) {
            EXPECT_EQ(d->objectName(), "frmStatValGrp");
            auto* tree = d->findChild<QTreeWidget*>("srcView");
            QTreeWidgetItem* first = tree->topLevelItem(0);
            ASSERT_NE(first, nullptr);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(first).center());
            click(d, "btnOk");
        });
    }

    // The number patterns: none typed, OK.
    void noPatterns()
    {
        dialogs.then([](QDialog* d) {
            EXPECT_EQ(d->objectName(), "CallForm");
            click(d, "btnOk");
        });
    }

    // The export's save dialog: the file's path typed, Enter; a file that is there is replaced.
    void saveAs(const std::string& path, bool replace = false)
    {
        dialogs.then([path](QDialog* d) {
            EXPECT_EQ(d->objectName(), "SaveDialog1");
            input::answerFileDialog(d, path);
        });
        // The dialog asks before it replaces the file; Yes.
        if (replace)
            notifier.queueButton(klv::MsgButton::Yes);
    }

    void expectEveryDialogAnswered() { EXPECT_EQ(dialogs.pending(), 0u); }
};

TEST_F(StatWindow, TrafficChartFromTheMenuIsDrawnAndSavedAsPng)
{
    auto w = window();
    trigger(w.get(), "MonthDay");
    trigger(w.get(), "ModItem");
    chooseUnits();
    trigger(w.get(), "mnuCOOut");
    expectEveryDialogAnswered();
    const StatChart& chart = w->chartData();
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].legend, "CO:T1");
    EXPECT_EQ(chart.pointCount(), 20);
    EXPECT_EQ(chart.series[1].values[19], 200);  // day 20 on T2
    EXPECT_TRUE(chart.heading.starts_with("Fővonalak kimenő forgalma tételesen. 2024."));
    EXPECT_TRUE(notifier.texts().empty());

    auto* view = w->findChild<StatChartView*>("ChartFX1");
    ASSERT_NE(view, nullptr);
    const std::string png = tmp.path() + "/chart.png";
    ASSERT_TRUE(view->savePng(QString::fromStdString(png), QSize(800, 500)));
    const QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 500));
    EXPECT_GT(inked(image), 0.02);

    // The export after a traffic chart: slot, then one column per chosen unit.
    const std::string csv = tmp.path() + "/traffic.csv";
    saveAs(csv);
    trigger(w.get(), "mnuExp");
    expectEveryDialogAnswered();
    const std::string text = klv::testing::readFile(csv);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Nap,T1,T2");
}

TEST_F(StatWindow, BusyTableIsShownClickedAndExported)
{
    auto w = window();
    trigger(w.get(), "DayHour");
    chooseUnits();
    noPatterns();
    trigger(w.get(), "mnuCoBusy");
    expectEveryDialogAnswered();
    EXPECT_FALSE(w->findChild<QWidget*>("Panel1")->isHidden());
    EXPECT_TRUE(w->findChild<QWidget*>("ChartFX1")->isHidden());
    EXPECT_TRUE(w->findChild<QLabel*>("Label1")->text().startsWith("Fővonalak terheltsége 2024."));
    EXPECT_TRUE(w->findChild<QLabel*>("Label1")->text().endsWith(".05"));
    // Day 5 has the outgoing call of 13:00 (T1, 5 and a half minutes) and the incoming one of 9:00
    // (300 seconds: 9:00 and the five minutes after it).
    EXPECT_EQ(w->chartData().series[0].values[hms(13, 0) / 60], 1);
    EXPECT_EQ(w->chartData().series[0].values[hms(9, 5) / 60], 1);
    EXPECT_EQ(w->chartData().series[0].values[hms(9, 6) / 60], 0);

    const std::string csv = tmp.path() + "/grid.csv";
    saveAs(csv);
    trigger(w.get(), "mnuExp");
    expectEveryDialogAnswered();
    const std::string text = klv::testing::readFile(csv);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Ora,T1,T2");
    EXPECT_NE(text.find("\r\n09:01:00,I, \r\n"), std::string::npos);

    // The graph: the export writes the counts. The units stay chosen.
    chooseUnits(false);
    noPatterns();
    trigger(w.get(), "mnuCoBusyGraph");
    expectEveryDialogAnswered();
    EXPECT_TRUE(w->findChild<QWidget*>("Panel1")->isHidden());
    saveAs(csv, true);
    trigger(w.get(), "mnuExp");
    expectEveryDialogAnswered();
    const std::string counts = klv::testing::readFile(csv);
    EXPECT_EQ(counts.substr(0, counts.find("\r\n")), "Idöpont, Hivások darabszáma");
}

TEST_F(StatWindow, TrunkGroupBusyTableHasOneRowPerPort)
{
    // The ports' group (made with them) is the tree's only top node.
    auto w = window();
    trigger(w.get(), "DayHour");
    chooseFirstGroup();
    noPatterns();
    trigger(w.get(), "mnuCoTab");
    EXPECT_EQ(dialogs.seen(), (std::vector<std::string>{"frmStatValGrp", "CallForm"}));
    EXPECT_FALSE(w->findChild<QWidget*>("Panel1")->isHidden());
    EXPECT_EQ(w->chartData().axisMax, 2);  // two ports, peak one
}

TEST_F(StatWindow, AnswerChartAndTheMessagesOfAnEmptyChoiceOrPeriod)
{
    auto w = window();
    chooseUnits();
    trigger(w.get(), "mnuExtAn");
    EXPECT_EQ(w->chartData().heading, "Megválaszolt/Nem válaszolt arány");
    EXPECT_EQ(w->chartData().series[1].values, (std::vector<double>{1, 0}));

    trigger(w.get(), "YearMonth");
    w->dateDialog()->setDate(2023, 0, 0);
    chooseUnits();
    trigger(w.get(), "mnuCOIn");
    chooseUnits(false);
    trigger(w.get(), "mnuExtIn");  // another kind: the choice is gone
    expectEveryDialogAnswered();
    EXPECT_EQ(notifier.texts(),
              (std::vector<std::string>{"Ebben az időszakban nincs adat.", "Nincs kiválasztott egység !!!"}));
    // The chart of the answers stays.
    EXPECT_EQ(w->chartData().heading, "Megválaszolt/Nem válaszolt arány");
}

TEST_F(StatWindow, SettingsComeBackFromChartIni)
{
    {
        auto w = window();
        EXPECT_TRUE(w->findChild<QAction*>("ModVal")->isChecked());
        EXPECT_TRUE(w->findChild<QAction*>("ModAll")->isChecked());
        EXPECT_TRUE(w->findChild<QAction*>("YearMonth")->isChecked());
        trigger(w.get(), "ModDur");
        trigger(w.get(), "ModItem");
        trigger(w.get(), "DayHour");
        w->dateDialog()->setDate(2025, 6, 13);
        w->show();
        w->close();
    }
    const IniFile ini(site + "/Chart.ini");
    EXPECT_EQ(ini.readInteger("MENU", "onDurat"), 2);
    EXPECT_EQ(ini.readInteger("MENU", "onDate"), 2);
    TStatistic again(settings);
    EXPECT_TRUE(again.findChild<QAction*>("ModDur")->isChecked());
    EXPECT_TRUE(again.findChild<QAction*>("ModItem")->isChecked());
    EXPECT_TRUE(again.findChild<QAction*>("DayHour")->isChecked());
    EXPECT_EQ(again.dateDialog()->year(), 2025);
    EXPECT_EQ(again.dateDialog()->monthIndex(), 6);
    EXPECT_EQ(again.dateDialog()->dayIndex(), 13);
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(StatWindow, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    auto w = window();
    w->show();
    const auto save = [&](const char* name) { klv::testing::saveScreenshot(*w, QString(name) + ".png"); };
    trigger(w.get(), "MonthDay");
    trigger(w.get(), "ModItem");
    chooseUnits();
    trigger(w.get(), "mnuCOOut");
    save("statistics-traffic");
    trigger(w.get(), "DayHour");
    chooseUnits();
    noPatterns();
    trigger(w.get(), "mnuCoBusy");
    save("statistics-busytable");
    chooseUnits(false);
    noPatterns();
    trigger(w.get(), "mnuCoBusyGraph");
    save("statistics-busygraph");
    chooseUnits();
    trigger(w.get(), "mnuExtAn");
    save("statistics-answers");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
