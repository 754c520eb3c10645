// The customer-number register as its user works it: a number added and refused twice, a
// change of every row of a number, the name filter taking the typed text literally, category
// and type set for the selected rows, and the names looked up through the directory plug-in on
// a loopback directory: written only when every number got its line.
#include "main/tests/masterdata/masterdatawindowtest.h"

#include "main/ui/masterdata/customerregisterwindow.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using klv::TUgyfelParamSet;
using ::testing::ElementsAre;

// Fixture for every register test. Each test starts from three numbers and one category with code
// 1, so the row counts of 3 and 4 below rest on these rows.
class RegisterWindow : public mdtest::MasterDataWindowTest {
protected:
    RegisterWindow()
    {
        klv::Database site(settings().SiteDataPath);
        // The last two columns of each row are what the first test reads back: after "Partner" and
        // rbHiv are applied to every row, each row ends in "|1|1". The second number has no name
        // and no address.
        site.exec(R"(INSERT INTO "TSZCS.DBF" ("NEV", "KOD", "MEGJ") VALUES ('Partner', 1, 'Szállítók');
                     INSERT INTO "UGYFEL.DBF" VALUES ('0611234567', 'Régi név', 'Pest', 0, 1),
                     ('0696222333', NULL, NULL, 0, 0), ('0696999999', 'Marad', NULL, 0, 1))");
    }

    // Every register row, sorted by number and then by name, as the rows helper joins them with
    // "|". The fixed order is what lets ElementsAre compare whole lists.
    std::vector<std::string> registerRows()
    {
        return rows(site(), R"(SELECT * FROM "UGYFEL.DBF" ORDER BY "TELSZAM", "NEV")");
    }

    // The category, type and look-up actions work on the grid's selected rows, so the tests select
    // every row first.
    static void selectAll(TUgyfelParamSet& w) { w.DBGrid1->selectAll(); }
};

TEST_F(RegisterWindow, NumbersAddedChangedAndSetForTheSelection)
{
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.model()->rowCount(), 3);
    EXPECT_EQ(w.model()->displayText(0, 2), "Hivatalos");
    // The look-up menu stays off unless the plug-in library lies beside the program.
    // RegisterLookUp links it there, and its tests expect the menu on.
    EXPECT_FALSE(w.mnuWeb->isEnabled()) << "no look-up library in the program folder";

    // A typed prefix keeps "+" on and moves the grid cursor to the first matching number. In
    // number order, "0696" reaches 0696222333 before 0696999999.
    type(w.ed_szam, "0696");
    EXPECT_TRUE(w.btnPlus->isEnabled());
    EXPECT_EQ(w.model()->value(w.DBGrid1->currentIndex().row(), "TELSZAM").toString(), "0696222333");
    type(w.ed_szam, "0696222333");
    // Once the full number of an existing row is typed, the window offers no "+".
    EXPECT_FALSE(w.btnPlus->isEnabled()) << "the number is there";
    // With the list filtered to another name the number is not shown, so "+" is offered, and
    // the register itself refuses the number.
    type(w.ed_nev, "Marad");
    // The name filter leaves only the "Marad" row visible, so the window cannot see the typed
    // number in its list. The refusal must therefore come from the register check made on "+".
    w.mnuFiltNev->trigger();
    ASSERT_EQ(w.model()->rowCount(), 1);
    type(w.ed_szam, "0696222333");
    ASSERT_TRUE(w.btnPlus->isEnabled());
    QTest::mouseClick(w.btnPlus, Qt::LeftButton);
    // Exactly one message is expected, and "+" goes off again after it.
    EXPECT_THAT(notifier.texts(), ElementsAre("Már van ilyen szám!!!"));
    EXPECT_FALSE(w.btnPlus->isEnabled());
    // Triggering the same action a second time lifts the filter, bringing back all three rows.
    w.mnuFiltNev->trigger();
    ASSERT_EQ(w.model()->rowCount(), 3);

    type(w.ed_szam, "0622111");
    type(w.ed_nev, "Új ügyfél");
    w.rbMag->setChecked(true);
    w.cbKat->setCurrentIndex(w.cbKat->findText("Partner"));
    // The new number becomes the current number, and the grid cursor follows it to its row.
    w.btnPlus->click();
    EXPECT_EQ(w.CurTelszam, "0622111");
    EXPECT_EQ(w.model()->value(w.DBGrid1->currentIndex().row(), "TELSZAM").toString(), "0622111");

    // A new address for the current number.
    type(w.ed_cim, "Győr");
    // Ok writes the edits to the current number's row, which is the one just added. Contains is
    // used because the new row's place in the sorted list does not matter here.
    w.btnOk->click();
    EXPECT_THAT(registerRows(), ::testing::Contains("0622111|Új ügyfél|Győr|1|0"));

    // Category and type for the selected rows.
    w.cbKat->setCurrentIndex(w.cbKat->findText("Partner"));
    // Both the category button and the type button act on the selection, so all four rows are
    // selected before each of them.
    selectAll(w);
    w.btnKatAll->click();
    w.rbHiv->setChecked(true);
    selectAll(w);
    w.btnTipAll->click();
    // This holds for the seeded rows too, which started with other values. That shows the change
    // reached every selected row and not only the current one.
    for (const std::string& row : registerRows())
        EXPECT_THAT(row, ::testing::EndsWith("|1|1"));
}

// A number an older site holds with a blank before it, beside the same number without: its row is
// changed where it is shown, a new name keeping its number as it stands, and its number put right
// to one no other row has.
TEST_F(RegisterWindow, AnOlderSitesNamedNumberIsPutRightInItsRow)
{
    // Two rows with the same digits, the first with a leading blank. execAsOlderSite writes them
    // as an older site would hold them.
    klv::testing::execAsOlderSite(site(), "UGYFEL.DBF",
                                  R"(INSERT INTO "UGYFEL.DBF" VALUES (' 0696430033', 'Régi', NULL, 0, 1),
                                     ('0696430033', 'Új', NULL, 0, 1))");
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    // Makes current the last row whose name matches. The names used here are unique, so exactly
    // one row is chosen.
    const auto select = [&w](const std::string& name) {
        for (int r = 0; r < w.model()->rowCount(); ++r)
            if (w.model()->value(r, "NEV").toString() == name)
                w.DBGrid1->setCurrentIndex(w.model()->index(r, 0));
    };
    select("Régi");
    type(w.ed_nev, "Régi javítva");
    w.btnOk->click();
    // Renaming the blank-prefixed row must not be taken for a clash with the number of the row
    // "Új".
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty()) << "no other row's number";
    // The leading "%" matches both the blank-prefixed and the plain form of the number. This shows
    // the renamed row kept its blank, and the other row was left as it was.
    EXPECT_THAT(rows(site(), R"(SELECT "TELSZAM", "NEV" FROM "UGYFEL.DBF" WHERE "TELSZAM" LIKE '%0696430033')"),
                ElementsAre(" 0696430033|Régi javítva", "0696430033|Új"));

    select("Régi javítva");
    type(w.ed_szam, "0696430044");
    // A number that no other row has replaces the old one as typed, so the leading blank is gone.
    w.btnOk->click();
    EXPECT_THAT(rows(site(), R"(SELECT "TELSZAM", "NEV" FROM "UGYFEL.DBF" WHERE "NEV" = 'Régi javítva')"),
                ElementsAre("0696430044|Régi javítva"));
}

TEST_F(RegisterWindow, DISABLED_ScreenshotOfANamedNumber)
{
    // Returns at once unless screenshots are being taken.
    KLV_SCREENSHOTS_ONLY();
    klv::testing::execAsOlderSite(site(), "UGYFEL.DBF",
                                  R"(INSERT INTO "UGYFEL.DBF" VALUES (' 0696430033', 'Régi', NULL, 0, 1),
                                     ('0696430033', 'Új', NULL, 0, 1))");
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    for (int r = 0; r < w.model()->rowCount(); ++r)
        if (w.model()->value(r, "NEV").toString() == "Régi")
            w.DBGrid1->setCurrentIndex(w.model()->index(r, 0));
    // The new name is only typed, not saved, so the picture shows the pending edit.
    type(w.ed_nev, "Régi javítva");
    klv::testing::saveScreenshot(w, "register-named-number.png");
}

TEST_F(RegisterWindow, TheNameFilterTakesTheTextLiterally)
{
    // A fourth row whose name holds "%". If "%" matched anything, "Ré%" would also match "Régi
    // név", and more than one row would remain.
    klv::Database(settings().SiteDataPath).execute(R"(INSERT INTO "UGYFEL.DBF" VALUES ('1', 'Ré%', NULL, 0, 1))");
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    w.ed_nev->setText("Ré%");
    w.mnuFiltNev->trigger();
    ASSERT_EQ(w.model()->rowCount(), 1) << "'%' stands for itself";
    EXPECT_EQ(w.model()->value(0, "TELSZAM").toString(), "1");
    w.mnuFiltNev->trigger();
    // Triggering the filter again shows all four rows.
    EXPECT_EQ(w.model()->rowCount(), 4);
}

// Puts the look-up plug-in beside the program, starts a loopback directory server, and points
// WEB.INI at the port the server reports.
class RegisterLookUp : public RegisterWindow {
protected:
    QProcess server;
    int port = 0;

    RegisterLookUp()
    {
        // Linking the built library into the program folder is what turns the look-up menu on.
        std::filesystem::create_symlink(std::string(KLV_BIN_DIR) + "/libklvlookup.so", bin + "libklvlookup.so");
        // The server script is given a log file in the test's temporary folder.
        server.start("/usr/bin/python3",
                     {QString(KLV_SOURCE_DIR) + "/plugins/lookup/tests/directoryserver.py",
                      QString::fromStdString(tmp.path() + "requests.log")});
        EXPECT_TRUE(server.waitForStarted(10000));
        QDeadlineTimer deadline(10000);
        // The server's first line is its port. The loop waits for that line for up to 10 seconds
        // in total.
        while (!server.canReadLine() && !deadline.hasExpired())
            server.waitForReadyRead(100);
        // If the line is not a number, toInt gives 0, and the check below fails.
        port = server.readLine().trimmed().toInt();
        EXPECT_GT(port, 0) << "the directory server named no port";
        // The look-up reads its URL and its parameter prefixes from this file, so the file must be
        // written before any window is built.
        EXPECT_TRUE(klv::writeFileAtomic(bin + "WEB.INI",
                                         "[Matav]\nURL=http://127.0.0.1:" + std::to_string(port)
                                             + "/kereso?\nPrmKorz=korz=\nPrmSzam=&szam=\n"));
    }
    ~RegisterLookUp() override
    {
        // Kills the server and waits for it to end, so the next test's server starts on its own.
        server.kill();
        server.waitForFinished(5000);
    }

    // Clicks "Mégsem" of the look-up dialog once cond holds; runs while the dialog is modal.
    static void cancelWhen(std::function<bool()> cond)
    {
        // The look-up runs in a modal dialog and blocks the trigger call, so this timer is started
        // beforehand. It polls every 20 ms from inside the dialog's event loop, and deletes itself
        // after its one click.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, cond] {
            auto* dialog = QApplication::activeModalWidget();
            // Other modal windows, and the look-up dialog before cond holds, are left alone until
            // a later tick.
            if (!dialog || dialog->objectName() != "frmTudak" || !cond())
                return;
            poll->stop();
            poll->deleteLater();
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        poll->start(20);
    }
};

TEST_F(RegisterLookUp, NamesFoundAreWrittenAndAnUnknownNumberKeepsItsName)
{
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.mnuWeb->isEnabled());
    selectAll(w);
    // Looks up every selected number. The expected names are the answers the directory server
    // gives, and 0696999999 keeps "Marad".
    w.mnuWeb->trigger();
    EXPECT_THAT(
        registerRows(),
        ElementsAre("0611234567|Kovács János|Pest|0|1", "0696222333|Szabó Ödön)||0|0", "0696999999|Marad||0|1"));
    // front() is streamed only when the list is not empty, which is exactly when this check fails.
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
}

TEST_F(RegisterLookUp, CancelAndHttpErrorChangeNothing)
{
    // Two more numbers. One is answered with an HTTP 500 error, and one is answered only after a
    // delay.
    klv::Database(settings().SiteDataPath)
        .exec(R"(INSERT INTO "UGYFEL.DBF" VALUES ('500500', 'Hibás', NULL, 0, 1), ('777777', 'Lassú', NULL, 0, 1))");
    const std::vector<std::string> before = registerRows();
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();

    selectAll(w);
    // Cancel is clicked only after the error message has arrived, so the failure happens before
    // the cancel. Because the error came first, no row may change, even for numbers whose names
    // were found.
    cancelWhen([this] { return !notifier.texts().empty(); });  // after "HTTP hiba! Hibakód: 500"
    w.mnuWeb->trigger();
    EXPECT_THAT(notifier.texts(), ElementsAre("HTTP hiba! Hibakód: 500"));
    EXPECT_EQ(registerRows(), before);

    // Cancelled while the directory holds back its answer for the second number.
    notifier.clear();
    // Only 0611234567, which the server answers, and 777777, which it holds back, are selected.
    w.DBGrid1->clearSelection();
    for (int row = 0; row < w.model()->rowCount(); ++row) {
        const std::string number = w.model()->value(row, "TELSZAM").toString();
        if (number == "0611234567" || number == "777777")
            w.DBGrid1->selectionModel()->select(w.model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Cancel is clicked while the dialog shows 777777, so the first number has already been
    // answered when the look-up is cancelled.
    cancelWhen([] {
        auto* number = QApplication::activeModalWidget()->findChild<QLabel*>("lblSzam");
        return number && number->text().endsWith("777777");
    });
    w.mnuWeb->trigger();
    EXPECT_THAT(notifier.texts(), ElementsAre("Http Abort"));
    // The name found for 0611234567 is not written either.
    EXPECT_EQ(registerRows(), before) << "a cancelled look-up writes nothing";
}

// The directory names someone with 12,000 characters: the register's name column takes 30, the
// name goes in shortened with "…" at its end, and the window says so.
TEST_F(RegisterLookUp, ANameLongerThanTheColumnGoesInShortenedAndIsReported)
{
    klv::Database(settings().SiteDataPath).exec(R"(INSERT INTO "UGYFEL.DBF" VALUES ('121212', 'Régi', NULL, 0, 1))");
    TUgyfelParamSet w(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                      klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    // Only 121212 is selected, so the message can list it alone.
    for (int row = 0; row < w.model()->rowCount(); ++row)
        if (w.model()->value(row, "TELSZAM").toString() == "121212")
            w.DBGrid1->selectionModel()->select(w.model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.mnuWeb->trigger();
    // 30 characters in all: 29 of the name, then "…".
    EXPECT_THAT(registerRows(), ::testing::Contains("121212|Nagyon Hosszú Nevű Ügyfél Nag…||0|1"));
    // The numbers whose names were shortened follow the message, one per line.
    EXPECT_THAT(notifier.texts(),
                ElementsAre("A tudakozó neve hosszabb volt 30 karakternél, rövidítve (…) került be ezeknél a "
                            "számoknál:\n121212"));
}

}  // namespace

SHELLTEST_MAIN()
