// Pictures of the main windows on the sample installation, for a person to look at: laid down,
// priced as the batch program has it priced, then opened through the main window's own commands
// (the listing period collected as it proposes).
#include "calc/klvcalc.h"
#include "common/clock.h"
#include "main/app/dbstrubinding.h"
#include "main/app/mainwindow.h"
#include "main/app/pricingbinding.h"
#include "main/app/startup.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/core/users/usersession.h"
#include "main/ui/cumulative/cumulativefilterdialog.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/periodwindow.h"
#include "main/ui/lists/reportwindow.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/datafolder.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using klv::testing::saveScreenshot;

// Searches every descendant of w for an action with this object name and returns the first match;
// when none matches it records a non-fatal failure and returns null, so the test goes on.
QAction* findAction(QObject* w, const char* name)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->objectName() == name)
            return a;
    ADD_FAILURE() << "no action " << name;
    return nullptr;
}

// Each modals.then handler answers the next modal dialog that opens, so every handler is queued
// before the command that opens its dialog. The run ends by checking that none is left waiting.
TEST(SampleWindows, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::ScriptedNotifier notifier;
    klv::testing::DataFolder folder;
    folder.useAsProgram();
    // Links the four plug-in libraries from the build's binary folder into the folder's bin, so
    // the program run from there has them beside it.
    for (const char* plugin : {"libklvdept.so", "libklvchart.so", "libklvlookup.so", "libklvexport.so"})
        fs::create_symlink(std::string(KLV_BIN_DIR) + "/" + plugin, folder.bin + plugin);
    klv::DbstruTableChecks checks;
    {
        klv::MainSettings s;
        s.ExeDir = folder.bin;
        s.SharedDataPath = folder.shared;
        // The sample is installed as of today, through the same checks object the main window is
        // given below.
        const klv::SampleOutcome sample = klv::installSample(checks, s, KLV_SOURCE_DIR "/sample", klv::Clock::today());
        ASSERT_TRUE(sample.installed);
        // The installed raw file is renamed to tele.wrk before TextImp runs, and the count TextImp
        // returns must equal the number of calls the installation reported.
        fs::rename(sample.collectionFolder + klv::kSampleRawFile, sample.collectionFolder + "tele.wrk");
        ASSERT_EQ(TextImp(false, nullptr, 1), sample.calls);
    }

    klv::CalcPricing pricing;
    klv::TMainForm main(checks, pricing);
    klv::createDataModule(main);
    klv::createLoginDialog(main);
    // The session gets full access before the window is shown, so the access level is already set
    // when the commands below run.
    main.session().AccessLevel = klv::kFullAccess;
    main.resize(1200, 700);
    main.show();
    // Waits up to 30 s for FirstActivation to clear, meaning the window's first activation has
    // been handled before any command is triggered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main.FirstActivation; }, 30000));

    input::ModalScript modals;
    // Queued for the period dialog that mnuCalendar opens: it is pictured, then its query button
    // is clicked to accept the proposed period.
    modals.then([](QDialog* period) {
        saveScreenshot(*period, "sample-period.png");
        static_cast<klv::TKerdez*>(period)->btnQuery->click();
    });
    main.action("mnuCalendar")->trigger();
    QTest::qWait(2500);  // the traffic graph draws at the timer's second tick
    saveScreenshot(main, "sample-main.png");

    modals.then([](QDialog* dialog) {
        auto* report = static_cast<klv::TReportForm*>(dialog);
        report->IncAllBtn->click();
        saveScreenshot(*report, "sample-report.png");
        // Clicked only when checked, so auto-save ends up off whatever state the dialog opened
        // with.
        if (report->chkAutoSave->isChecked())
            report->chkAutoSave->click();
        // Runs when the report shows its viewer after OK: the viewer is resized, pictured and
        // closed.
        report->onViewerShown = [](klv::TReporter2& viewer) {
            viewer.resize(1200, 600);
            saveScreenshot(viewer, "sample-calllist.png");
            viewer.close();
        };
        report->OkBtn->click();
        report->reject();
    });
    main.action("mnuExtRep")->trigger();

    main.action("mnuTotalRep")->trigger();
    // The cumulative window is not a modal dialog, so it is looked up as a child of the main
    // window instead of being handled by modals.
    auto* cumulative = main.findChild<QWidget*>("frmGongy");
    ASSERT_TRUE(cumulative);
    cumulative->resize(1200, 600);
    findAction(cumulative, "mnuDeptExt")->trigger();
    saveScreenshot(*cumulative, "sample-cumulative.png");
    modals.then([](QDialog* filter) {
        auto* f = static_cast<klv::TSetGongyFilt*>(filter);
        // In the last filter condition the ">" operator is chosen and the value 2000 is set before
        // OK.
        input::chooseRow(f->operators.back(), f->operators.back()->findText(">"));
        f->values.back()->setText("2000");
        f->findChild<QPushButton*>("btnOk")->click();
    });
    findAction(cumulative, "mnuFilter")->trigger();
    saveScreenshot(*cumulative, "sample-cumulative-filtered.png");
    cumulative->close();

    // The print window, then the collected-period list in the viewer, chosen in the browser (the
    // sample keeps no saved lists).
    modals.then([](QDialog* print) {
        print->resize(1100, 650);
        saveScreenshot(*print, "sample-print.png");
        print->reject();
    });
    main.action("mnuPrint")->trigger();
    modals.then([](QDialog* browser) {
        saveScreenshot(*browser, "sample-browser.png");
        browser->findChild<QPushButton*>("btnGyujto")->click();
    });
    main.action("mnuBrowse")->trigger();
    // The browser's button opens the viewer, so the test waits until both queued handlers have run
    // before looking for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 10000));
    auto* viewer = main.findChild<klv::TReporter2*>();
    ASSERT_TRUE(viewer);
    viewer->resize(1200, 600);
    saveScreenshot(*viewer, "sample-viewer.png");
    viewer->close();
    // Lets the closed viewer's events be handled before the next command is triggered.
    QApplication::processEvents();

    // The chart plug-in: the empty chart it opens with, then a chart of every extension.
    modals.then([](QDialog* stat) {
        saveScreenshot(*stat, "sample-chart-first.png");
        findAction(stat, "mnuOutExtValue")->trigger();
        saveScreenshot(*stat, "sample-chart.png");
        stat->reject();
    });
    main.action("mnuGraph")->trigger();

    modals.then([](QDialog* dept) {
        dept->resize(1100, 550);
        // Every tree is expanded, and the first item whose text starts with "[ERTB]" is selected
        // if there is one.
        for (auto* tree : dept->findChildren<QTreeWidget*>()) {
            tree->expandAll();
            const auto found = tree->findItems("[ERTB]", Qt::MatchStartsWith | Qt::MatchRecursive);
            if (!found.isEmpty())
                tree->setCurrentItem(found.front());
        }
        saveScreenshot(*dept, "sample-dept.png");
        dept->reject();
    });
    main.action("mnuStruct")->trigger();

    // Each of the four list windows is handled the same way: the handler is queued, then its
    // command is triggered.
    for (const auto& [command, picture] :
         std::vector<std::pair<const char*, QString>>{{"mnuMobLst", "sample-mobilelist.png"},
                                                      {"mnuMobEszk", "sample-mobiledevices.png"},
                                                      {"mnuNumbers", "sample-register.png"},
                                                      {"mnuCoGroup", "sample-trunkgroups.png"}}) {
        // The init-capture copies the picture name into the handler, because the loop's structured
        // binding cannot itself be captured.
        modals.then([shot = picture](QDialog* w) {
            w->resize(1100, 550);
            // Only trees named TreeView1 are expanded, and in each the first item starting with
            // "ISDN" is selected if there is one.
            for (auto* tree : w->findChildren<QTreeWidget*>("TreeView1")) {
                tree->expandAll();
                const auto found = tree->findItems("ISDN", Qt::MatchStartsWith | Qt::MatchRecursive);
                if (!found.isEmpty())
                    tree->setCurrentItem(found.front());
            }
            saveScreenshot(*w, shot);
            w->reject();
        });
        main.action(command)->trigger();
    }

    modals.then([](QDialog* jobs) {
        saveScreenshot(*jobs, "sample-jobs.png");
        if (auto* pages = jobs->findChild<QTabWidget*>("BatchNotebook")) {
            // The third page is pictured as well, but only when the dialog has the BatchNotebook
            // tab widget.
            pages->setCurrentIndex(2);
            saveScreenshot(*jobs, "sample-jobs-units.png");
        }
        jobs->reject();
    });
    main.action("mnuBatchSet")->trigger();

    modals.then([](QDialog* hotel) {
        if (auto* rooms = hotel->findChild<QListWidget*>(); rooms && rooms->count() > 0) {
            rooms->setCurrentRow(0);
            // setCurrentRow does not emit itemClicked, so the signal is emitted by hand to act on
            // the first room as a click would.
            emit rooms->itemClicked(rooms->item(0));
        }
        saveScreenshot(*hotel, "sample-hotel.png");
        hotel->reject();
    });
    main.action("mnuHotel")->trigger();
    // Zero here shows that each command opened the dialog its handler was queued for.
    EXPECT_EQ(modals.pending(), 0u);
}

}  // namespace

int main(int argc, char** argv)
{
    // A QApplication rather than a QCoreApplication, because the test creates and shows widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
