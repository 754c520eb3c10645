// The main window and the options dialog: texts, the timer driving the cycle, the closing
// rules, "/closeafter", "Exit" during a cycle, and the options dialog's defaults, live settings,
// "&Ok" with its checks, the options file and the autostart entry.
#include "batch/core/batchtexts.h"
#include "batch/tests/batchtestkit.h"
#include "batch/ui/batcalc.h"
#include "batch/ui/batmain.h"
#include "common/clock.h"
#include "platform/notify/notifier.h"
#include "platform/registry/registry.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/windowwalk.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using klv::testing::exec;
using klv::testing::one;

namespace fs = std::filesystem;
using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::batch::TBatchMain;
using klv::batch::TfrmBatchCalc;

// Each test gets its own config folder for the registry, unattended messages and a fixed clock;
// the destructor undoes all three in reverse order.
class BatchWindowTest : public ::testing::Test {
protected:
    // The kit is declared first, so config can be made inside its temp folder.
    batchtest::BatchKit kit;
    std::string config = kit.temp.sub("config");
    // imported records the site ids passed to the importer, in order; duringImport, when set, runs
    // inside each import, while the cycle is still in progress.
    std::vector<int> imported;
    std::function<void()> duringImport;

    BatchWindowTest()
    {
        klv::registry::setConfigFolder(config);
        klv::setUnattended(true);
        // The 200 ms past the second do not show: the time field reads "10:30:00".
        klv::Clock::setNow(DateTime{Date{2024, 3, 15}, Time::fromHms(10, 30, 0, 200)});
        batchtest::SiteSetup s;
        s.online = "1";  // imported whenever the import is due
        kit.addSite(s);
    }
    ~BatchWindowTest() override
    {
        klv::Clock::setNow(std::nullopt);
        klv::setUnattended(false);
        klv::registry::setConfigFolder(std::nullopt);
    }

    std::unique_ptr<TBatchMain> window(bool closeAfter = false)
    {
        auto settings = kit.settings();
        settings.closeAfter = closeAfter;
        auto w = std::make_unique<TBatchMain>(settings, [this](int sysId) {
            imported.push_back(sysId);
            if (duringImport)
                duringImport();
            return 4;
        });
        // With the timer stopped, a cycle runs only when a test calls Timer1Timer itself.
        w->Timer1->stop();  // the test ticks by hand
        return w;
    }

    // Runs posted events, such as a deferred close or hide, before the test looks at the window.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(BatchWindowTest, ShowsItsEnglishTextsAndStartsWithExitDisabled)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), "Batch");
    EXPECT_EQ(w->lblTime->text(), "Time:");
    EXPECT_EQ(w->StatLabel->text(), "Status: Idle");
    EXPECT_EQ(w->Fajl->title(), "File");
    EXPECT_EQ(w->mnuKismret1->text(), "Minimize");
    EXPECT_EQ(w->mnuCanClose->text(), "Closable");
    EXPECT_EQ(w->mnuAutoCalc->text(), "Options...");
    // The window's own texts are English, while the tray hint starts as the English program name.
    EXPECT_EQ(w->taskIcon()->hint(), "KlV-Batch");
    EXPECT_FALSE(w->mnuExit->isEnabled());
    EXPECT_FALSE(w->mnuKilps1->isEnabled());
    // Double-clicking the tray icon triggers this default action, "Open".
    EXPECT_EQ(w->PopupMenu1->defaultAction(), w->mnuMegnyit1);
    // The start-up checks made the job tables.
    EXPECT_EQ(one(kit.shared, R"(SELECT COUNT(*) FROM sqlite_master WHERE name IN
                                     ('BATMAIN.DB', 'BATUNIT.DB', 'BATFILE.DB', 'log.db') COLLATE NOCASE)"),
              "4");
}

TEST_F(BatchWindowTest, TheTimerRunsTheCycleAndShowsTheTime)
{
    auto w = window();
    w->program().options().repetition = klv::batch::ImportMode::Interval;
    w->program().options().time = "00:05:00";
    // The first tick imports at once, so site 1 is imported. The status and the tray hint then
    // change to the program's Hungarian texts.
    w->Timer1Timer();
    EXPECT_EQ(w->edTime->text(), "2024.03.15 10:30:00");
    EXPECT_EQ(imported, std::vector<int>{1});
    EXPECT_EQ(w->StatLabel->text(), "Státusz: Várakozás");
    EXPECT_EQ(w->taskIcon()->hint(), "KlV-Kötegelő");
    klv::Clock::advanceSeconds(1);
    // A second later, in the same minute, nothing is imported; 61 s after the import the
    // five-minute interval has not passed, so the list still holds only the one import.
    w->Timer1Timer();  // the same minute
    klv::Clock::advanceSeconds(60);
    w->Timer1Timer();  // a new minute; the interval has not passed
    EXPECT_EQ(imported, std::vector<int>{1});
}

TEST_F(BatchWindowTest, ClosingWhileNotClosableHidesToTheTray)
{
    klv::batch::TTaskIcon::setStandInTray(true);
    // The destructor puts the tray back even when an ASSERT ends the test early.
    struct NoTrayAfter {
        ~NoTrayAfter() { klv::batch::TTaskIcon::setStandInTray(false); }
    } noTrayAfter;
    auto w = window();
    w->show();
    ASSERT_TRUE(w->taskIcon()->shown());
    // The tray menu holds "Closable" and "Options...": the window's menu does not repeat them.
    EXPECT_FALSE(w->mnuClosable->isVisible());
    EXPECT_FALSE(w->mnuOptions->isVisible());
    // Not closable, so closing only hides the window, and the tray offers Open and Exit.
    w->close();
    settle();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->mnuMegnyit1->isVisible());
    EXPECT_TRUE(w->mnuKilps1->isVisible());
    EXPECT_TRUE(w->program().closeRules().trayItemsVisible());

    w->taskIcon()->doubleClick();  // the tray menu's default item: "Open"
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->mnuMegnyit1->isVisible());

    // Making the program closable enables Exit. Minimize then hides to the tray, where Exit is
    // enabled as well.
    w->mnuCanClose->trigger();
    EXPECT_TRUE(w->mnuCanClose->isChecked());
    EXPECT_TRUE(w->mnuExit->isEnabled());
    w->mnuKismret1->trigger();  // "Minimize": to the tray, where "Exit" is offered too
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->mnuKilps1->isVisible());
    EXPECT_TRUE(w->mnuKilps1->isEnabled());
    w->mnuMegnyit1->trigger();
    // A mail session keeps the window from closing.
    w->program().cycle().smtpConnected = true;
    w->close();
    EXPECT_FALSE(w->isVisible());
    w->program().cycle().smtpConnected = false;
    w->mnuMegnyit1->trigger();
    w->mnuExit->trigger();
    settle();
    EXPECT_FALSE(w->isVisible());
    // A real exit takes the tray items away as well.
    EXPECT_FALSE(w->program().closeRules().trayItemsVisible());

    // Turning Closable off again disables Exit.
    w->mnuCanClose->trigger();
    EXPECT_FALSE(w->mnuExit->isEnabled());
}

TEST_F(BatchWindowTest, WithoutATrayTheWindowOffersOptionsAndExitAndMinimisesInsteadOfHiding)
{
    auto w = window();
    w->show();
    ASSERT_FALSE(w->taskIcon()->shown());
    w->close();
    settle();
    // Hidden with no tray to bring it back from would leave the program out of reach.
    EXPECT_TRUE(w->isVisible());
    // Minimised, the window can still be reached from the task bar.
    EXPECT_TRUE(w->isMinimized());
    EXPECT_FALSE(w->mnuMegnyit1->isVisible());
    EXPECT_FALSE(w->program().closeRules().trayItemsVisible());

    // Its own menu offers what the tray menu would, in its English texts.
    w->showNormal();
    EXPECT_TRUE(w->mnuClosable->isVisible());
    EXPECT_TRUE(w->mnuOptions->isVisible());
    EXPECT_EQ(w->mnuClosable->text(), "Closable");
    EXPECT_EQ(w->mnuOptions->text(), "Options...");
    w->mnuOptions->trigger();
    EXPECT_TRUE(w->frmBatchCalc()->isVisible());
    w->frmBatchCalc()->reject();
    // The window's Closable and the tray's Closable stay in step, and either one enables Exit.
    w->mnuClosable->trigger();
    EXPECT_TRUE(w->mnuClosable->isChecked());
    EXPECT_TRUE(w->mnuCanClose->isChecked());
    ASSERT_TRUE(w->mnuExit->isEnabled());
    w->mnuExit->trigger();
    settle();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(BatchWindowTest, CloseAfterClosesInTheTickAfterTheFirstCycle)
{
    auto w = window(true);
    w->show();
    // The first tick runs the cycle and leaves the window open. The close comes only in the
    // following tick, one second later, which by then also finds Exit enabled.
    w->Timer1Timer();
    settle();
    EXPECT_TRUE(w->isVisible());
    klv::Clock::advanceSeconds(1);
    w->Timer1Timer();
    settle();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->mnuExit->isEnabled());
}

TEST_F(BatchWindowTest, ExitDuringACycleAsksWithoutHoldingTheCycle)
{
    auto w = window();
    w->show();
    // Closable is set first, so Exit is enabled while the import runs.
    w->mnuCanClose->trigger();
    w->program().options().repetition = klv::batch::ImportMode::Interval;
    bool asked = false;
    // Exit is triggered from inside the importer, so the question comes up during the cycle. Its
    // box is found by its object name, and it is already visible while control has come back here,
    // so asking does not block the import.
    duringImport = [&] {
        w->mnuExit->trigger();
        // The question is open and the import goes on.
        auto* box = w->findChild<QMessageBox*>("ExitWhileBusy");
        ASSERT_NE(box, nullptr);
        asked = box->isVisible();
        EXPECT_EQ(box->text().toStdString(), klv::batch::kExitWhileBusy);
    };
    w->Timer1Timer();
    EXPECT_TRUE(asked);
    // Once the tick returns the cycle has ended, and the question is still open over a visible
    // window; Cancel leaves the window open.
    EXPECT_FALSE(w->program().cycle().busy());
    EXPECT_TRUE(w->isVisible());
    w->findChild<QMessageBox*>("ExitWhileBusy")->button(QMessageBox::Cancel)->click();
    settle();
    EXPECT_TRUE(w->isVisible());
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it (under a virtual
// X display, which has no tray).
// The main window and its options dialog (kept for later): no label shows its "&".
TEST_F(BatchWindowTest, NoLabelShowsItsAmpersand)
{
    auto w = window();
    // The failure message prints the list of labels found.
    EXPECT_TRUE(input::labelsShowingAmpersand(*w).empty())
        << ::testing::PrintToString(input::labelsShowingAmpersand(*w));
}

TEST_F(BatchWindowTest, DISABLED_Screenshot)
{
    // The DISABLED_ prefix keeps this out of normal runs; the macro ends it unless screenshots
    // were asked for.
    KLV_SCREENSHOTS_ONLY();
    auto w = window();
    w->show();
    klv::testing::saveScreenshot(*w, "batch-main-notray.png");
    w->Fajl->popup(w->mapToGlobal(QPoint(0, w->menuBar()->height())));
    klv::testing::saveScreenshot(*w->Fajl, "batch-main-notray-filemenu.png");
    w->Fajl->hide();
    TfrmBatchCalc* options = w->frmBatchCalc();
    options->show();
    // Each page button is clicked in turn and the dialog is captured with that page shown.
    for (const char* page : {"sbtsSystem", "sbtsAdmin", "sbtsAlarm", "sbtsSmtp", "sbtsLog"}) {
        options->findChild<QPushButton*>(page)->click();
        klv::testing::saveScreenshot(*options, QString("batch-options-%1.png").arg(page));
    }
    // A port that no mail server can have, refused by "Ok".
    options->findChild<QPushButton*>("sbtsSystem")->click();
    options->edPort->setText("70000");
    options->btnOk->click();
    klv::testing::saveScreenshot(*options, "batch-options-badport.png");
    // The message box is captured only when it exists, so a missing box takes no picture but does
    // not fail.
    if (auto* box = options->findChild<QMessageBox*>("OptionsError")) {
        klv::testing::saveScreenshot(*box, "batch-options-badport-message.png");
        box->button(QMessageBox::Ok)->click();
    }
    options->hide();
}

class OptionsDialogTest : public BatchWindowTest {
protected:
    // Initialised in declaration order: the window first, then its options dialog, then the
    // options file in bin, which no test has written yet.
    std::unique_ptr<TBatchMain> w = window();
    TfrmBatchCalc* d = w->frmBatchCalc();
    std::string file = kit.bin + "klvbatch.ini";
};

TEST_F(OptionsDialogTest, AFirstStartShowsTheDefaults)
{
    EXPECT_EQ(d->windowTitle(), "Opciók");
    // With no options file, mode 0 is checked and the time field is disabled, the log options are
    // off, and the first page is shown.
    EXPECT_EQ(d->calcModButtons->checkedId(), 0);
    EXPECT_EQ(d->TimeEdit->text(), "00:00:00");
    EXPECT_FALSE(d->TimeEdit->isEnabled());
    EXPECT_EQ(d->edPort->text(), "25");
    EXPECT_EQ(d->edAzon->text(), "Kalvobat");
    EXPECT_EQ(d->authButtons->checkedButton()->text(), "Nincs");
    EXPECT_FALSE(d->edUser->isEnabled());
    EXPECT_FALSE(d->edPass->isEnabled());
    EXPECT_FALSE(d->chkAlarmAdmin->isChecked());
    EXPECT_EQ(d->edCopy->text(), "havi.dbf");
    EXPECT_FALSE(d->edCopy->isEnabled());
    EXPECT_FALSE(d->chkAuto->isChecked());
    EXPECT_FALSE(d->gboxLog->isEnabled());
    EXPECT_EQ(d->pages->currentIndex(), 0);
    // The password never shows.
    EXPECT_EQ(d->edPass->echoMode(), QLineEdit::Password);
}

TEST_F(OptionsDialogTest, ChangesAreInForceAtOnceButOnlyOkWritesThem)
{
    d->open();
    // Mode 2 renames the time label and enables the time field. "no address" is not added; only
    // the valid address ends up in the list.
    d->calcModButtons->button(2)->click();
    EXPECT_EQ(d->lblIdo->text(), "Gyakoriság");
    EXPECT_TRUE(d->TimeEdit->isEnabled());
    d->TimeEdit->setText("00:10:00");
    d->chkMail->click();
    EXPECT_TRUE(d->gboxLog->isEnabled());
    d->edMailAddr->setText("no address");
    d->btnAddMail->click();
    d->edMailAddr->setText("admin@example.com");
    d->btnAddMail->click();
    d->authButtons->button(3)->click();
    EXPECT_TRUE(d->edPass->isEnabled());
    d->edPass->setText("titok");
    // Even after reject, every change is already in the program's options, yet no file has been
    // written.
    d->reject();

    const klv::batch::BatchOptions& o = w->program().options();
    EXPECT_EQ(o.repetition, klv::batch::ImportMode::Interval);
    EXPECT_EQ(o.time, "00:10:00");
    EXPECT_TRUE(o.logMail);
    EXPECT_EQ(o.adminAddresses, std::vector<std::string>{"admin@example.com"});
    EXPECT_EQ(o.smtpPassword, "titok");
    EXPECT_FALSE(fs::exists(file));

    d->open();
    d->btnOk->click();
    EXPECT_FALSE(d->isVisible());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The file, which holds the SMTP password, is readable and writable by its owner only, and
    // reading it back gives the same options.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(klv::batch::readBatchOptions(file), o);
    // Nothing of the password reached the log.
    EXPECT_EQ(batchtest::readFile(kit.bin + "KalvoBat.dbg").find("titok"), std::string::npos);
}

TEST_F(OptionsDialogTest, OkRefusesATimeThatIsNoTime)
{
    d->open();
    // In mode 1 a time of "25:00" is refused with a message, the dialog stays open, and no file is
    // written.
    d->calcModButtons->button(1)->click();
    d->TimeEdit->setText("25:00");
    d->btnOk->click();
    auto* box = d->findChild<QMessageBox*>("OptionsError");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Hibás időpont adat");
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(fs::exists(file));
    box->button(QMessageBox::Ok)->click();
    settle();
    // After the box is closed the focus returns to the time field, or to no widget at all when the
    // platform gives none.
    EXPECT_TRUE(d->TimeEdit->hasFocus() || !QApplication::focusWidget());
    d->reject();
}

// A port outside 1-65535 (or no number) is refused on the SMTP page and nothing is written; a
// port in range is stored as typed.
TEST_F(OptionsDialogTest, OkRefusesAPortOutsideOneTo65535)
{
    d->open();
    // Out of range, zero, above 65535, with trailing text, or empty: each is refused, the SMTP
    // page is shown with its page button checked, and no file is written.
    for (const char* port : {"70000", "0", "65536", "25x", ""}) {
        SCOPED_TRACE(port);
        d->edPort->setText(port);
        d->btnOk->click();
        auto* box = d->findChild<QMessageBox*>("OptionsError");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Hibás port: 1 és 65535 közötti szám adható meg");
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->pages->currentWidget()->objectName(), "tsSmtp");
        EXPECT_TRUE(d->findChild<QPushButton*>("sbtsSmtp")->isChecked());
        EXPECT_FALSE(fs::exists(file));
        box->button(QMessageBox::Ok)->click();
        // Deletes the closed box now, so the next round's findChild finds that round's new box and
        // not this one.
        QCoreApplication::sendPostedEvents(box, QEvent::DeferredDelete);
        settle();
    }
    // The upper bound itself is accepted and stored as the text typed.
    d->edPort->setText("65535");
    d->btnOk->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(klv::batch::readBatchOptions(file).smtpPort, "65535");
}

TEST_F(OptionsDialogTest, AutoStartWritesAndRemovesTheAutostartEntry)
{
    // The entry lives under the registry's config folder, which this fixture set to its own
    // folder.
    const std::string entry = config + "autostart/KalvoBat.desktop";
    d->open();
    d->chkAuto->click();
    d->btnOk->click();
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(batchtest::readFile(entry).find(kit.bin + "klvbatch"), std::string::npos);

    // A new window reads the entry back and shows the box checked; unchecking it with Ok removes
    // the entry.
    auto again = window();
    EXPECT_TRUE(again->frmBatchCalc()->chkAuto->isChecked());
    again->frmBatchCalc()->open();
    again->frmBatchCalc()->chkAuto->click();
    again->frmBatchCalc()->btnOk->click();
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(OptionsDialogTest, TheLogPageShowsThisProgramsEventLogRows)
{
    // Two rows of klvbatch and one of another user, inserted out of time order.
    exec(kit.shared, R"(INSERT INTO "log.db" (DT, USR, EVT) VALUES
                            ('2024-03-15 10:00:00', 'klvbatch', 'Import: 12 hívás'),
                            ('2024-03-15 09:00:00', 'klvbatch', 'Import: 3 hívás'),
                            ('2024-03-15 09:30:00', 'klvmain', 'Belépés'))");
    d->open();
    // Only this program's rows are shown, oldest first, each as its time with dots, a tab and its
    // text.
    EXPECT_EQ(d->MemLog->toPlainText(), "2024.03.15 09:00:00\tImport: 3 hívás\n2024.03.15 10:00:00\tImport: 12 hívás");
    d->reject();
}

}  // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any test makes a widget; gtest then takes its own
    // arguments.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
