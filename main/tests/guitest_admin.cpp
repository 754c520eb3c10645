// The administration windows: users and levels, the event log viewer, the operator settings.
#include "printtesting.h"
#include "shelltesting.h"

#include "main/core/users/logincheck.h"
#include "main/core/users/userstore.h"
#include "main/ui/eventlog/eventlogfilterdialog.h"
#include "main/ui/eventlog/eventlogwindow.h"
#include "main/ui/users/operatorsettingsdialog.h"
#include "main/ui/users/usersdialog.h"

#include "common/displaytext.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/ini/inifile.h"
#include "platform/registry/registry.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

namespace {

using klv::Database;
using shelltest::ShellTest;

class Admin : public ShellTest {
protected:
    // Opening the first site gives the main form its session and data. The notifier is cleared
    // afterwards, so messages raised while starting up never enter a test's expectations on
    // notifier.texts().
    Admin()
    {
        startAtFirstSite();
        notifier.clear();
    }

    klv::TMainForm& main() { return *mainForm; }

    // Writes three users, of levels 10, 5 and 3, after making sure the user tables exist. Each
    // call carries the password-setting right, as the window under test does.
    void users()
    {
        klv::UserStore store(data, 10, "");
        store.ensureTables(klvtest::granted<klv::rights::PasswSet>());
        store.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Admin", "a", 10);
        store.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Éva", "eva", 5);
        store.createOrReplace(klvtest::granted<klv::rights::PasswSet>(), "Béla", "bela", 3);
    }

    // Returns the level that the login checker grants to a name and password. The tests read 0 as
    // "no such login", which is what a deleted user yields further down.
    int login(const std::string& name, const std::string& password)
    {
        return klv::LoginChecker(data, klv::MasterCode()).check(name, password).level;
    }

    // Selects a list row by exact text. A failed ASSERT_EQ returns only from this helper, not from
    // the test, so on a missing or doubled name the test goes on with the previous selection.
    static void choose(klv::TSetPass& w, const QString& name)
    {
        const auto items = w.lbUsers->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        w.lbUsers->setCurrentItem(items.first());
    }
};

// One administrator session: rename, level change, password change, a new user and a deletion.
// Each result is checked through a fresh login rather than through the window's own fields.
TEST_F(Admin, UsersChangedByTheAdministrator)
{
    users();
    klv::TSetPass w(main().settings(), main().session(), main().menuShape(), klvtest::granted<klv::rights::PasswSet>(),
                    &main());
    // Exactly the three stored users are listed, the level-10 one first. Opening the window also
    // appends a log row, which is read as the newest by rowid.
    ASSERT_EQ(w.lbUsers->count(), 3);
    EXPECT_EQ(w.lbUsers->item(0)->text(), "Admin");
    EXPECT_EQ(one(data, R"(SELECT EVT FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "Jelszó beállítások");

    choose(w, "Éva");
    EXPECT_EQ(w.edUser->text(), "Éva");
    EXPECT_EQ(w.seLevel->value(), 5);
    // With an existing user chosen and nothing typed, Delete is on and New stays off. The password
    // edit starts empty whatever is stored.
    EXPECT_EQ(w.lblLevelKind->text(), "Normal");
    EXPECT_TRUE(w.edPass->text().isEmpty()) << "the stored password is never shown";
    EXPECT_TRUE(w.btnDelete->isEnabled());
    EXPECT_FALSE(w.btnNew->isEnabled());

    // A new name and level without a new password: the password stays.
    w.edUser->setText("Éva Kis");
    // btnLevel stores the new name and the new level together. The login with the old password
    // proves that the password was left untouched.
    w.seLevel->setValue(10);
    EXPECT_TRUE(w.btnLevel->isEnabled());
    w.btnLevel->click();
    EXPECT_EQ(login("Éva Kis", "eva"), 10);
    EXPECT_EQ(w.lbUsers->findItems("Éva Kis", Qt::MatchExactly).size(), 1);

    // A typed password that is not repeated right changes nothing.
    choose(w, "Béla");
    // keyClicks sends real key events, so textEdited fires as it does for a person; setText would
    // emit only textChanged, and the change buttons would not react.
    QTest::keyClicks(w.edPass, "new1");
    QTest::keyClicks(w.edPass2, "new2");
    EXPECT_TRUE(w.btnChange->isEnabled());
    // The mismatch reaches the notifier and the stored password stays. Only after edPass2 is
    // cleared and retyped to match does the change go through, with the level kept at 3.
    w.btnChange->click();
    EXPECT_EQ(notifier.texts().back(), "A kétszer beírt jelszó nem egyezik !");
    EXPECT_EQ(login("Béla", "bela"), 3);
    w.edPass2->clear();
    QTest::keyClicks(w.edPass2, "new1");
    w.btnChange->click();
    EXPECT_EQ(login("Béla", "new1"), 3);

    // A new user.
    w.edUser->setText("Zoli");
    // The new user's description is written to the description table, in the row whose Id is 2.
    QTest::keyClicks(w.edPass, "z");
    QTest::keyClicks(w.edPass2, "z");
    w.seLevel->setValue(2);
    w.edDescr->setText("Telefonos");
    ASSERT_TRUE(w.btnNew->isEnabled());
    w.btnNew->click();
    EXPECT_EQ(login("Zoli", "z"), 2);
    EXPECT_EQ(one(data, R"(SELECT Ds FROM "dscr.db" WHERE Id = 2)"), "Telefonos");
    // After New the form resets: the level falls back to 1 and the name field is emptied.
    EXPECT_EQ(w.seLevel->value(), 1);
    EXPECT_TRUE(w.edUser->text().isEmpty());

    // Deleting the new user leaves the three original rows, and its login then yields 0.
    choose(w, "Zoli");
    w.btnDelete->click();
    EXPECT_EQ(w.lbUsers->count(), 3);
    EXPECT_EQ(login("Zoli", "z"), 0);
}

// The user table's refusal of a user without a name reaches the window in the program's
// language.
TEST_F(Admin, AUserWithoutANameIsRefusedInTheProgramsLanguage)
{
    users();
    klv::TSetPass w(main().settings(), main().session(), main().menuShape(), klvtest::granted<klv::rights::PasswSet>(),
                    &main());
    // Cleared again so that the one-element comparison below sees only the refusal, not anything
    // the window sent while opening.
    notifier.clear();
    choose(w, "Béla");
    // A name of spaces alone is refused. The one message that comes back and the still-working old
    // login show that nothing was written.
    w.edUser->setText("   ");
    w.seLevel->setValue(4);
    ASSERT_TRUE(w.btnLevel->isEnabled());
    w.btnLevel->click();
    EXPECT_EQ(notifier.texts(), std::vector<std::string>{"A felhasználónak neve is kell."});
    EXPECT_EQ(login("Béla", "bela"), 3) << "nothing changed";
}

TEST_F(Admin, AUserBelowTheAdministratorLevelSeesOnlyTheOwnRow)
{
    users();
    // The login name, session user and access level are all set before the window is built. The
    // window then lists only that user and disables the level and rights controls.
    main().settings().LoginName = "Éva";
    mainForm->session().LoggedUser = "Éva";
    main().session().AccessLevel = 5;
    klv::TSetPass w(main().settings(), main().session(), main().menuShape(), klvtest::granted<klv::rights::PasswSet>(),
                    &main());
    ASSERT_EQ(w.lbUsers->count(), 1);
    EXPECT_EQ(w.lbUsers->item(0)->text(), "Éva");
    EXPECT_FALSE(w.seLevel->isEnabled());
    EXPECT_FALSE(w.btnRights->isEnabled());
    w.edUser->setText("Somebody new");
    EXPECT_FALSE(w.btnNew->isEnabled());

    // The own name and password may change; the login follows the new name.
    choose(w, "Éva");
    // The password and a rename go through btnChange together. Both the saved login name in the
    // settings and the session's logged user then follow the new name.
    QTest::keyClicks(w.edPass, "p");
    QTest::keyClicks(w.edPass2, "p");
    w.edUser->setText("Éva B");
    ASSERT_TRUE(w.btnChange->isEnabled());
    w.btnChange->click();
    EXPECT_EQ(login("Éva B", "p"), 5);
    EXPECT_EQ(main().settings().LoginName, "Éva B");
    EXPECT_EQ(mainForm->session().LoggedUser, "Éva B");
}

// Replaces the log with four rows out of time order: three distinct days, three users (one of them
// twice) and three distinct events. This lets each filter count below be traced by hand.
class LogViewer : public Admin {
protected:
    LogViewer()
    {
        // The DELETE drops whatever the log held before, so all counts below cover just these four
        // rows.
        Database db(data);
        db.execute(R"(DELETE FROM "log.db")");
        db.execute(R"(INSERT INTO "log.db" VALUES ('2024-03-02 10:00:00', 'b', 'Belépés.'),
                      ('2024-03-01 09:00:00', 'c', 'Program indítás'), ('2024-03-02 11:00:00', 'a', 'Belépés.'),
                      ('2024-03-03 08:00:00', 'a', 'Napló megnyitása'))");
    }
};

TEST_F(LogViewer, OpensOnTheNewestAndFilters)
{
    // All four rows appear and the current row is index 3, the last inserted. Row 0 holds the
    // first inserted row, not the earliest time, so the model keeps insertion order.
    klv::TLogDialog w(main().settings(), main().session(), main().tableTransfer(), &main());
    klv::StoreTableModel* m = w.model();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 3);
    EXPECT_EQ(m->displayText(0, 0), "2024.03.02 10:00:00");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Esemény");

    // Filter kind 0 lists the three distinct days. Item 1 is the middle day, which two rows share,
    // so two rows remain and the current row moves to 0.
    klv::TfrmLogFilt filter(data, 0, &w);
    ASSERT_EQ(filter.lbValues->count(), 3);
    filter.lbValues->item(1)->setSelected(true);  // 2024.03.02
    w.applyFilter(filter);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0);

    // Kind 1 lists the three users. With none selected the whole log passes. Selecting the first
    // and third user keeps 2 + 1 = 3 rows.
    filter.cbKind->setCurrentIndex(1);
    EXPECT_EQ(filter.lbValues->count(), 3);
    w.applyFilter(filter);
    EXPECT_EQ(m->rowCount(), 4) << "no user selected: the whole log";
    filter.lbValues->item(0)->setSelected(true);  // a
    filter.lbValues->item(2)->setSelected(true);  // c
    w.applyFilter(filter);
    EXPECT_EQ(m->rowCount(), 3);

    // The filter window from the menu, closed however: its selection counts.
    shelltest::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* f = static_cast<klv::TfrmLogFilt*>(d);
        f->cbKind->setCurrentIndex(2);
        f->lbValues->item(1)->setSelected(true);  // Napló megnyitása
        f->reject();
    });
    w.findChild<QAction*>("mnuFilter")->trigger();
    // Exactly one modal dialog seen proves that the menu action opened the filter window once.
    EXPECT_EQ(modals.seen().size(), 1u);
    EXPECT_EQ(m->rowCount(), 1);
}

TEST_F(LogViewer, ExportPrintAndTheClosingLine)
{
    auto w = std::make_unique<klv::TLogDialog>(main().settings(), main().session(), main().tableTransfer(), &main());
    const std::string file = tmp.path() + "log.txt";
    // The export is fixed-width text with CRLF line ends. The time column is 22 characters wide:
    // 19 for the timestamp plus three spaces. The export also appends a log row naming the file
    // after an arrow.
    w->exportTo(file);
    const std::string text = klv::readFileBytes(file).bytes;
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "Időpont               Felhasználó                               Esemény");
    EXPECT_NE(text.find("2024.03.01 09:00:00   c                                         Program indítás\r\n"),
              std::string::npos);
    EXPECT_EQ(one(data, R"(SELECT EVT FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "Napló exportálása->" + file);

    // The clock is fixed because the print's first line begins with the current time. printToPdf
    // points the table transfer's next print at the given PDF before the menu action prints.
    klv::Clock::setNow(klv::DateTime{{2024, 4, 1}, klv::Time::fromHms(9, 30, 0)});
    const std::string pdf = tmp.path() + "log.pdf";
    printtest::printToPdf(main().tableTransfer(), pdf);
    w->findChild<QAction*>("mnuPrint")->trigger();
    const auto lines = printtest::pdfLines(pdf);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "2024.04.01 09:30:00 Log");
    // rfind with position 0 returning 0 means the header line starts with the time column's title.
    EXPECT_EQ(lines[1].rfind("Időpont", 0), 0u);
    // On portrait paper too the three columns share one page: the event column is as wide as its
    // texts, not as its field of 250 characters.
    const std::string portrait = tmp.path() + "log-portrait.pdf";
    printtest::printToPdf(main().tableTransfer(), portrait, false, QPageLayout::Portrait);
    w->findChild<QAction*>("mnuPrint")->trigger();
    EXPECT_EQ(printtest::pdfPages(portrait), 1);
    const auto portraitLines = printtest::pdfLines(portrait);
    ASSERT_GE(portraitLines.size(), 2u);
    EXPECT_NE(portraitLines[1].find("Esemény"), std::string::npos) << portraitLines[1];

    // The export row was newest before this point, so a match here proves that closing appended a
    // fresh row rather than finding the seeded row with the same text.
    w->accept();
    EXPECT_EQ(one(data, R"(SELECT EVT FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "Napló megnyitása");
}

TEST_F(Admin, OperatorSettingsWrittenAtClose)
{
    // A registry organisation plus a NULL Name in user.db makes the window fill the name from the
    // registry; Afa and the mask come from the table and the settings.
    klv::registry::writeString(klv::registry::Root::LocalMachine, R"(SOFTWARE\Microsoft\Windows\CurrentVersion)",
                               "RegisteredOrganization", "Gépház Zrt.");
    Database(data).execute(R"(UPDATE "user.db" SET "Name" = NULL, "Afa" = 27)");
    main().settings().NumberMask = 2;
    klv::TfrmUser w(main().settings(), main().session(), klvtest::granted<klv::rights::WorkPref>(), &main());
    w.show();
    EXPECT_EQ(w.edName->text(), "Gépház Zrt.") << "an empty name takes the registered organisation";
    EXPECT_EQ(w.edAfa->text(), "27");
    EXPECT_EQ(w.edMask->text(), "2");
    EXPECT_EQ(w.edCurrency->text(), "Ft");

    w.edMask->setText("7");
    // checkField validates one edit and reports through the notifier with a caption: 7 for the
    // mask is out of range, and x in edAfa is no number.
    EXPECT_FALSE(w.checkField(w.edMask));
    EXPECT_EQ(notifier.messages().back().text, "A maszk értéke 0..6 közé kell essen ! 7");
    EXPECT_EQ(notifier.messages().back().caption, "Hiba !");
    w.edAfa->setText("x");
    EXPECT_FALSE(w.checkField(w.edAfa));
    EXPECT_EQ(notifier.messages().back().text, "Nem numerikus érték:x");

    // A close with numbers that are none keeps the window and writes nothing.
    w.show();
    // An accept with invalid fields keeps the window shown and leaves user.db untouched, Afa still
    // 27.
    w.accept();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(one(data, R"(SELECT Afa FROM "user.db")"), "27");

    w.edMask->setText("3");
    w.edAfa->setText("5");
    w.edAddr->setText("Fő utca 1.");
    w.cbLang->setCurrentIndex(1);
    w.chkPinMask->setChecked(true);
    w.rgCallType->button(2)->setChecked(true);
    w.rgProvider->button(1)->setChecked(true);
    w.edCurrency->setText(" EUR ");
    // Now valid, the accept hides the window. The name, still holding the registry fallback, goes
    // to user.db with the address, Afa and mask. The other choices go into the settings, and " EUR
    // " is stored as " EUR": the trailing space is trimmed and the leading one kept.
    w.accept();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(one(data, R"(SELECT Name || '|' || Addr || '|' || Afa || '|' || Mask FROM "user.db")"),
              "Gépház Zrt.|Fő utca 1.|5|3");
    EXPECT_EQ(main().settings().NumberMask, 3);
    EXPECT_TRUE(main().settings().PinMask);
    EXPECT_EQ(main().settings().CallTypeMode, 2);
    EXPECT_TRUE(main().settings().ProviderByCostCentre);
    EXPECT_EQ(main().settings().LanguageIndex, 1);
    EXPECT_EQ(klv::currencyString(), " EUR");
    EXPECT_EQ(one(data, R"(SELECT EVT FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "User preferencies modified");
}

TEST_F(Admin, LanguageSwitchAfterTheOperatorWindow)
{
    shelltest::ModalScript modals;
    // The scripted dialog picks language index 1 and accepts. The menu text then switches language
    // at once, and the ini file keeps Language=1 under MAIN, so the choice outlives the session.
    modals.then([](QDialog* d) {
        auto* w = static_cast<klv::TfrmUser*>(d);
        w->cbLang->setCurrentIndex(1);
        w->accept();
    });
    main().action("mnuWorkPref")->trigger();
    EXPECT_EQ(main().action("mnuSystem")->text(), "&System");
    EXPECT_EQ(klv::IniFile(bin + "Kalvora.ini").readInteger("MAIN", "Language"), 1);
}

}  // namespace

SHELLTEST_MAIN()
