// The server window and its dialogs on the offscreen platform: start-up from the options file,
// the log, the users logged in, stop, the settings kept at close; the password and rights
// dialogs of the web users.

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/gui/windowwalk.h"
#include "testsupport/tempfolder.h"
#include "web/core/formfields.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"
#include "web/ui/passworddialog.h"
#include "web/ui/rightsdialog.h"
#include "web/ui/systemdialog.h"
#include "web/ui/webaboutbox.h"
#include "web/ui/webservform.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace klv;
using namespace klv::web;

namespace {

// An installation in a temporary folder: app/bin with klvnet.ini, app/wwwRoot and app/_data.
struct Installation {
    Installation()
    {
        // Paths are joined below by concatenation (bin + "klvnet.ini", data + "kalvora.sqlite"),
        // so sub must give each with its closing separator.
        bin = temp.sub("app/bin");
        data = temp.sub("app/_data");
        std::filesystem::copy(std::string(KLV_WEB_SOURCE_DIR) + "/wwwRoot", temp.sub("app/wwwRoot"),
                              std::filesystem::copy_options::recursive);
        IniFile ini(bin + "klvnet.ini");
        ini.writeString("Config", "ServIP", "127.0.0.1");
        ini.writeString("Config", "Port", "0");
        ini.writeString("Config", "TemplateDir", std::string(KLV_WEB_SOURCE_DIR) + "/wwwTemplate");
    }
    klv::testing::TempFolder temp;
    std::string bin, data;
};

TEST(WebServForm, StartsFromItsOptionsFileLogsAndKeepsItsSettings)
{
    Installation inst;
    // Deleted by hand only after close, so whatever the form writes to the options file is on disk
    // before it is read back.
    auto* form = new TWebServForm(inst.bin);
    form->show();
    // Handling the events of showing is expected to have started the server from the options file.
    QApplication::processEvents();
    // On failure the whole log is printed.
    ASSERT_TRUE(form->server().listening()) << form->DisplayMemo->toPlainText().toStdString();
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->StopButton->isEnabled());
    EXPECT_TRUE(form->DisplayMemo->toPlainText().contains("Server is waiting for connections on port"));
    EXPECT_TRUE(paths::fileExists(inst.data + "kalvora.sqlite")) << "the web tables are made at start";

    // A user logs in: the list of users follows at the next tick.
    {
        // Scoped so the connection closes before the server handles the login.
        Database db(inst.data);
        addUser(db, "Kiss Anna", "anna", "pw");
    }
    WebRequest login;
    login.method = "POST";
    login.path = "/login.html";
    login.body = "LoginName=anna&LoginPass=pw";
    // The request goes straight to the page logic, with no HTTP connection.
    form->server().core()->handle(login);
    // The timer's handler is called directly instead of waiting for its tick.
    form->tmrUsersTimer();
    ASSERT_EQ(form->lbUsers->count(), 1);
    EXPECT_EQ(form->lbUsers->item(0)->text(), "Kiss Anna");
    EXPECT_EQ(form->panels[1]->text(), QString::fromUtf8("Felhasználók: 1"));

    // 500 lines are logged and then flushed at once; the memo must keep at most 201 blocks, the
    // newest last and in order.
    for (int i = 0; i < 500; ++i)
        form->Log("line " + std::to_string(i));
    form->showWaitingLines();
    EXPECT_LE(form->DisplayMemo->document()->blockCount(), 201);
    EXPECT_TRUE(form->DisplayMemo->toPlainText().endsWith("line 498\nline 499")) << "the newest lines, in order";

    ASSERT_TRUE(form->StopButton->isEnabled());
    // Stopping also empties the list of logged-in users.
    form->StopButton->click();
    EXPECT_FALSE(form->server().listening());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_EQ(form->lbUsers->count(), 0);
    form->StartButton->click();
    EXPECT_TRUE(form->server().listening());
    // Changed after start, so the value read back shows that the settings are written at close.
    form->settings().TimeOut = 7;
    form->close();
    delete form;
    const IniFile ini(inst.bin + "klvnet.ini");
    // The port is kept as given, 0, not the one the system chose.
    EXPECT_EQ(ini.readString("Config", "Port"), "0");
    EXPECT_EQ(ini.readInteger("Config", "TimeOut"), 7);
    // The window's geometry is kept under WindowMain.
    EXPECT_TRUE(ini.valueExists("WindowMain", "Width"));
}

// The second installation is pointed at the port the first was given, so its listener fails with
// EADDRINUSE and ServerControl::start logs the busy-port line.
TEST(WebServForm, ABusyPortIsReportedAndStartStaysOffered)
{
    Installation first, second;
    auto* a = new TWebServForm(first.bin);
    a->show();
    QApplication::processEvents();
    ASSERT_TRUE(a->server().listening());
    IniFile(second.bin + "klvnet.ini").writeString("Config", "Port", std::to_string(a->server().port()));
    auto* b = new TWebServForm(second.bin);
    b->show();
    QApplication::processEvents();
    EXPECT_FALSE(b->server().listening());
    EXPECT_TRUE(b->StartButton->isEnabled());
    EXPECT_TRUE(b->DisplayMemo->toPlainText().contains("already used by another application"));
    // Deleted in reverse order of creation.
    delete b;
    delete a;
}

// Folders lose surrounding spaces and gain a closing separator where missing, and the port is
// trimmed.
TEST(SystemDialog, FoldersKeepTheirClosingSeparator)
{
    WebSettings s;
    s.TimeOut = 5;
    TfrmSystem dialog(s);
    dialog.edDocDir->setText("  /srv/www ");
    dialog.edDataPath->setText("/srv/data/");
    dialog.edPort->setText(" 8080 ");
    const WebSettings taken = dialog.settings();
    EXPECT_EQ(taken.DocDir, "/srv/www/");
    EXPECT_EQ(taken.DataPath, "/srv/data/");
    EXPECT_EQ(taken.Port, "8080");
}

TEST(PasswordDialog, TwoDifferentEntriesAreRefused)
{
    // The notifier records messages in texts() instead of showing them, so the click returns.
    ScriptedNotifier script;
    TfrmPass dialog;
    dialog.edPass->setText("egy");
    dialog.edConfirm->setText("kettő");
    dialog.btnOk->click();
    // Mismatched entries reject the dialog with one message; a matching second try accepts it.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(script.texts().size(), 1u);
    EXPECT_EQ(script.texts()[0], "Hiba ! A két érték eltér egymástól. Ismételje meg a beadást.");
    dialog.edConfirm->setText("egy");
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A single-site data folder (user.db OneSys 1, one system) with four extensions, and a user
// granted an extension code "gone" that mellek.dbf does not hold.
TEST(RightsDialog, BitsUnitsAndQuickSearch)
{
    klv::testing::TempFolder temp;
    const std::string data = temp.path();
    int user = 0;
    {
        ASSERT_TRUE(CheckWebTables(data).ok);
        Database db(data);
        db.exec("CREATE TABLE \"user.db\" (\"OneSys\" BOOLEAN); INSERT INTO \"user.db\" VALUES (1)");
        db.exec("CREATE TABLE \"SYS.DBF\" (\"Sys_ID\" INTEGER, \"SysName\" CHAR(20), \"Dir\" CHAR(12), \"Nod\" "
                "CHAR(2)); INSERT INTO \"SYS.DBF\" VALUES (0, 'Központ', NULL, '1')");
        db.exec("CREATE TABLE \"mellek.dbf\" (\"Mellek\" CHAR(12), \"Nev\" CHAR(30), \"Valid\" DATE)");
        db.exec("INSERT INTO \"mellek.dbf\" VALUES ('120', 'Első', '3000-01-01'), ('121', 'Második', '3000-01-01'), "
                "('312', 'Harmadik', '3000-01-01'), ('400', '12 Negyedik', '3000-01-01')");
        user = addUser(db, "Anna", "anna", "pw");
        grantUnit(db, user, kUnitExtension, "gone", 0);
    }
    TfrmRights dialog(data, user);
    ASSERT_TRUE(dialog.found());
    // Only "Mellékek" checked: it stays disabled and is not stored.
    dialog.chlRights->item(4)->setCheckState(Qt::Checked);
    EXPECT_FALSE(dialog.chlRights->item(4)->flags() & Qt::ItemIsEnabled);
    // Checking items 0 and 2 enables item 4; the three rights are then found stored once the units
    // page is shown.
    dialog.chlRights->item(0)->setCheckState(Qt::Checked);
    dialog.chlRights->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.chlRights->item(4)->flags() & Qt::ItemIsEnabled);
    dialog.PageControl1->setCurrentIndex(1);
    {
        Database db(data);
        EXPECT_EQ(findUser(db, user)->rights, kRightDetails | kRightOutgoing | kRightExtensions);
    }
    // One kind of unit is offered: the four extensions listed and the one granted.
    ASSERT_EQ(dialog.cbKind->count(), 1);
    EXPECT_EQ(dialog.lbUnits->count(), 4);
    ASSERT_EQ(dialog.lbAllowed->count(), 1);
    EXPECT_EQ(dialog.lbAllowed->item(0)->text(), "[gone] gone") << "a right to a deleted unit shows its code";

    // The search selects units whose code or name starts with "12": 120, 121, and 400 by its name
    // "12 Negyedik", but not 312.
    dialog.edSearch->setText("12");
    std::vector<std::string> picked;
    for (QListWidgetItem* item : dialog.lbUnits->selectedItems())
        picked.push_back(item->text().toStdString());
    // Sorted, so the check does not depend on the order of the selection.
    std::sort(picked.begin(), picked.end());
    EXPECT_EQ(picked, (std::vector<std::string>{"[120] Első", "[121] Második", "[400] 12 Negyedik"}));
    // The three selected join the one granted, and all four are stored at once.
    dialog.moveSelected(true);
    EXPECT_EQ(dialog.lbAllowed->count(), 4);
    {
        Database db(data);
        EXPECT_EQ(grantedUnits(db, user, kUnitExtension, 0).size(), 4u);
    }
    // Removing all clears every grant, the one to the deleted unit included.
    dialog.moveAll(false);
    Database db(data);
    EXPECT_TRUE(grantedUnits(db, user, kUnitExtension, 0).empty());
}

// Every window of the server as a person opens them, a user chosen in the users window: no
// label shows its "&".
TEST(WebWindows, NoLabelShowsItsAmpersand)
{
    ScriptedNotifier notifier;
    Installation inst;
    auto* form = new TWebServForm(inst.bin);
    form->show();
    QApplication::processEvents();
    {
        Database db(inst.data);  // its tables are made at the first show
        addUser(db, "Kiss Anna", "anna", "pw");
    }
    std::vector<std::string> faults;
    // Called for each window reached: it collects labels that show their '&', and in the users
    // window selects the first row so the dialogs needing a chosen user can open.
    input::WindowWalk walk([&](QWidget* w, int) {
        for (const std::string& label : input::labelsShowingAmpersand(*w))
            faults.push_back(w->objectName().toStdString() + " / " + label);
        if (auto* users = w->findChild<QListWidget*>("lstUsers"); users && users->count() > 0)
            input::clickRow(users, 0);
    });
    walk.explore(*form);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    // Fixes which windows the walk reaches and in what order.
    const std::vector<std::string> reached{"1 frmSystem", "1 frmUsers", "2 frmPass", "2 frmRights", "1 AboutBox"};
    EXPECT_EQ(walk.seen(), reached);
    form->close();
    QApplication::processEvents();
}

// The about box names the server's own version, not the toolkit's (which has a line of its own).
TEST(WebWindows, AboutBoxNamesTheServersVersion)
{
    TAboutBox about;
    const QString version = about.Version->text();
    // Build must be six digits, and nothing may follow it.
    EXPECT_TRUE(QRegularExpression(R"(^Webes lekérdező kiszolgáló, V 1\.3b Build:\d{6}$)").match(version).hasMatch())
        << version.toStdString();
    // The toolkit's version string appears only on the toolkit's own label.
    EXPECT_FALSE(version.contains(QT_VERSION_STR)) << version.toStdString();
    EXPECT_TRUE(about.lblToolkit->text().contains(QT_VERSION_STR));
}

// The DISABLED_ prefix keeps Google Test from running this unless disabled tests are asked for.
TEST(WebWindows, DISABLED_ScreenshotEveryWindow)
{
    KLV_SCREENSHOTS_ONLY();
    ScriptedNotifier notifier;
    Installation inst;
    auto* form = new TWebServForm(inst.bin);
    form->show();
    QApplication::processEvents();
    {
        Database db(inst.data);
        addUser(db, "Kiss Anna", "anna", "pw");
    }
    klv::testing::saveScreenshot(*form, "web_main.png");
    input::WindowWalk walk([&](QWidget* w, int) {
        if (auto* users = w->findChild<QListWidget*>("lstUsers"); users && users->count() > 0)
            input::clickRow(users, 0);
        // A window with tabs is saved once for each tab, the tab's index added to the file name.
        auto* tabs = w->findChild<QTabWidget*>();
        if (!tabs) {
            klv::testing::saveScreenshot(*w, "web_" + w->objectName() + ".png");
            return;
        }
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            klv::testing::saveScreenshot(*w, "web_" + w->objectName() + QString::number(i) + ".png");
        }
    });
    walk.explore(*form);
    form->close();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is made before any test runs.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
