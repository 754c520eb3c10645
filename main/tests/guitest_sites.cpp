// Sites from the main menu: a new site with its folder and tables, the site settings (rename,
// numbers, the collection root), and the deletion of a site record.
#include "shelltesting.h"

#include "main/core/sites/newsite.h"
#include "main/core/sites/sitestore.h"
#include "main/ui/sites/deletesitedialog.h"
#include "main/ui/sites/newsitedialog.h"
#include "main/ui/sites/sitesettingsdialog.h"

#include "dbstru/klvdbstru.h"
#include "testsupport/rights.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using klv::Database;
using klv::SiteStore;
using shelltest::ShellTest;

// Each test starts at the first site with an empty notifier. logEvents returns every log.db event
// in rowid order, so back() is the newest one.
class Sites : public ShellTest {
protected:
    Sites()
    {
        startAtFirstSite();
        notifier.clear();
    }

    std::vector<std::string> logEvents()
    {
        std::vector<std::string> rows;
        Database db(data);
        klv::Statement q = db.prepare(R"(SELECT EVT FROM "log.db" ORDER BY rowid)");
        while (q.next())
            rows.push_back(q.field(0).text());
        return rows;
    }
};

TEST_F(Sites, NewSiteGetsItsFolderTablesAndBecomesCurrent)
{
    klv::TMainForm& main = *mainForm;
    notifier.queueButton(klv::MsgButton::Ok);  // the warning about several sites
    notifier.queueText("Második Kft.");        // the operator of the new site folder
    // The script's handlers meet the modal dialogs in the order they open: the new-site window,
    // then the localisation, then the site settings.
    shelltest::ModalScript modals;
    modals.then([&](QDialog* dialog) {
        auto* w = qobject_cast<klv::TSysNewSet*>(dialog);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Új központ létrehozása");
        // The proposed name, folder and number are the defaults a second site gets. The list shows
        // the one existing site.
        EXPECT_EQ(w->edtName->text(), "Rendszer 2");
        EXPECT_EQ(w->edtDir->text(), "Rendszer02");
        EXPECT_EQ(w->edtNod->text(), "01");
        EXPECT_EQ(w->lbSites->count(), 1);
        EXPECT_EQ(w->rgOnline->checkedId(), 0);
        // A name of blanks, a name in use and a folder outside the data folder are refused; the
        // window stays.
        w->edtName->setText("   ");
        w->btnOk->click();
        // "Helyi" is the name of the site that already exists.
        w->edtName->setText("Helyi");
        w->btnOk->click();
        w->edtName->setText("Budapest");
        // A folder path that climbs out of the data folder is refused even though the name is
        // free.
        w->edtDir->setText("../outside");
        w->btnOk->click();
        // After three refusals the window is still open; the folder "bp" then lets Ok through.
        EXPECT_TRUE(w->isVisible());
        w->edtDir->setText("bp");
        w->btnOk->click();
    });
    modals.then([](QDialog* dialog) { dialog->reject(); });  // the new site's localisation
    modals.then([](QDialog* dialog) {
        auto* settings = qobject_cast<klv::TSysName*>(dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->cmbSites->currentText(), "Budapest");
        dialog->reject();
    });
    // The whole chain runs inside trigger(), so the checks below see its end state.
    main.action("mnuSysnew")->trigger();

    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"SysNewSet", "frmHon", "SysName"}));
    const auto texts = notifier.texts();
    // texts[0] is the warning about several sites. The three refusals follow in the order Ok was
    // clicked.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[1], "Üres rendszernév !");
    EXPECT_EQ(texts[2], "Már létezik: Helyi");
    EXPECT_EQ(texts[3], "Hibás mappanév (egyetlen mappa neve adható meg): ../outside");
    // The refused folder was never created.
    EXPECT_FALSE(klv::paths::folderExists(tmp.path() + "outside"));

    const auto sites = SiteStore(data).list();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[1].name, "Budapest");
    EXPECT_EQ(sites[1].id, 1);
    // The new site's folder is its name under the data folder, with a trailing slash.
    EXPECT_EQ(main.settings().SiteDataPath, data + "bp/");
    EXPECT_EQ(main.settings().CurSysName, "Budapest");
    EXPECT_EQ(main.settings().SysID, 1);
    EXPECT_EQ(main.KpCombo->currentText(), "Budapest");
    EXPECT_EQ(main.settings().OperatorName, "Második Kft.");
    Database site(data + "bp/");
    // The new folder gets the site's tables and a DAT subfolder.
    for (const char* table : {"munka.dbf", "mellek.dbf", "CSOPORT.DBF", "user.db", "TMOBIL.DBF"})
        EXPECT_TRUE(site.tableExists(table)) << table;
    EXPECT_TRUE(klv::paths::folderExists(data + "bp/DAT"));
    const auto events = logEvents();
    ASSERT_GE(events.size(), 2u);
    // Creating the site logs two events: first the new site, then its change.
    EXPECT_EQ(events[events.size() - 2], "Új központ felvétel");
    EXPECT_EQ(events.back(), "Központ módosítása");

    // Choosing the first site in the combo makes its folder current again.
    input::chooseRow(main.KpCombo, 0);
    // Switching back also restores the first site's operator name.
    EXPECT_EQ(main.settings().SiteDataPath, data);
    EXPECT_EQ(main.settings().OperatorName, "Teszt Kft.");
}

TEST_F(Sites, WarningCancelledCreatesNothing)
{
    // Cancel on the warning ends the action before any dialog opens, so the site list keeps its
    // single record.
    notifier.queueButton(klv::MsgButton::Cancel);
    shelltest::ModalScript modals;
    mainForm->action("mnuSysnew")->trigger();
    EXPECT_TRUE(modals.seen().empty());
    EXPECT_EQ(SiteStore(data).list().size(), 1u);
}

TEST_F(Sites, DeletionRemovesTheRecordAndKeepsTheFolder)
{
    klv::TMainForm& main = *mainForm;
    SiteStore store(data);
    store.appendNew(klvtest::granted<klv::rights::Sites>(),
                    klv::newSiteRecord("Budapest", "bp", "01", "A4200", 0, data, 1));
    // The record and its folder are made separately here. RefreshKpC then lists the new site in
    // the combo before row 1 is chosen.
    klv::paths::ensureFolder(data + "bp");
    main.RefreshKpC();
    // Answers the text question that switching to the new site asks.
    notifier.queueText("Op");
    input::chooseRow(main.KpCombo, 1);
    ASSERT_EQ(main.settings().SiteDataPath, data + "bp/");

    // The two answers are used in order by the two delete clicks: the first is refused, the second
    // deletes.
    notifier.queueButton(klv::MsgButton::No);
    notifier.queueButton(klv::MsgButton::Yes);
    shelltest::ModalScript modals;
    modals.then([](QDialog* dialog) {
        auto* w = qobject_cast<klv::TSysDelForm*>(dialog);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->lbSites->count(), 2);
        w->lbSites->setCurrentRow(0);
        EXPECT_EQ(w->edtTipus->text(), "A4200");
        EXPECT_FALSE(w->btnDelete->isEnabled()) << "the site of the data folder itself stays";
        w->lbSites->setCurrentRow(1);
        EXPECT_EQ(w->edtDir->text(), "bp");
        ASSERT_TRUE(w->btnDelete->isEnabled());
        w->btnDelete->click();  // answered No
        EXPECT_EQ(w->lbSites->count(), 2);
        w->btnDelete->click();  // answered Yes
        EXPECT_EQ(w->lbSites->count(), 1);
        // Only the data folder's own site is left, and it cannot be deleted.
        EXPECT_FALSE(w->btnDelete->isEnabled());
        w->btnClose->click();
    });
    main.action("mnuSysdel")->trigger();

    EXPECT_EQ(modals.seen(), std::vector<std::string>{"SysDelForm"});
    EXPECT_EQ(notifier.texts(),
              (std::vector<std::string>{"Valóban törli a központ adatait ?", "Valóban törli a központ adatait ?"}));
    EXPECT_EQ(store.list().size(), 1u);
    EXPECT_TRUE(klv::paths::folderExists(data + "bp")) << "the folder and its tables stay on disk";
    EXPECT_TRUE(Database(data + "bp/").tableExists("mellek.dbf"));
    EXPECT_EQ(main.KpCombo->count(), 1);
    EXPECT_EQ(main.settings().CurSysName, "Helyi");
    // After its site is deleted, the current folder falls back to the data folder and its site
    // "Helyi".
    EXPECT_EQ(main.settings().SiteDataPath, data);
    EXPECT_EQ(logEvents().back(), "Központ törlése");
}

TEST_F(Sites, WithoutAnExchangeLayoutTheSettingsSayWhyAndOfferTheLayoutEditor)
{
    klv::TMainForm& main = *mainForm;
    // With no exchange layouts the type combo is empty, so OK stays disabled and the hint appears.
    Database(data).execute(R"(DELETE FROM "KOZPONT.DB")");
    klv::TSysName w(main.settings(), klvtest::granted<klv::rights::Sites>(), &main);
    EXPECT_EQ(w.cmbTipus->count(), 0);
    EXPECT_FALSE(w.btnOK->isEnabled());
    EXPECT_TRUE(w.lblTipusHint->isVisibleTo(&w));
    EXPECT_TRUE(w.lblTipusHint->text().startsWith("Még nincs központ-leírás")) << w.lblTipusHint->text().toStdString();
    ASSERT_TRUE(w.btnTipusRecDef->isVisibleTo(&w));

    // The editor opens from the hint; the layout made there is offered and taken.
    shelltest::ModalScript modals;
    // The layout is inserted while the editor is open. When the editor closes, the settings window
    // lists it and selects it.
    modals.then([this](QDialog* editor) {
        Database(data).execute(R"(INSERT INTO "KOZPONT.DB" (Kozpont) VALUES ('A4200'))");
        editor->reject();
    });
    w.btnTipusRecDef->click();
    EXPECT_EQ(modals.seen().front(), "frmKpLeir");
    EXPECT_EQ(w.cmbTipus->currentText(), "A4200");
    EXPECT_TRUE(w.btnOK->isEnabled());
    EXPECT_FALSE(w.lblTipusHint->isVisibleTo(&w));
    EXPECT_FALSE(w.btnTipusRecDef->isVisibleTo(&w));
}

TEST_F(Sites, SettingsRenameNumbersAndTheCollectionRoot)
{
    klv::TMainForm& main = *mainForm;
    SiteStore store(data);
    store.appendNew(klvtest::granted<klv::rights::Sites>(),
                    klv::newSiteRecord("Budapest", "bp", "01", "A4200", 0, data, 1));
    {
        Database db(data);
        // Budapest gets the ONLINE and ComPort values behind the empty collection choice and the
        // IP label checked after row 1 is chosen.
        db.execute(R"(UPDATE "SYS.DBF" SET ONLINE = '7', ComPort = '0' WHERE SysName = 'Budapest')");
        db.execute(R"(INSERT INTO "KOZPONT.DB" (Kozpont) VALUES ('A4200'), ('B100'))");
    }
    // A separate collection root with its download table, scheduling the site under its current
    // name "Helyi".
    const std::string route = tmp.sub("collect");
    CHKDB_LETOLTDB(route.c_str());
    Database(route).execute(R"(INSERT INTO "letolt.db" (SYSID) VALUES ('Helyi'))");

    klv::TSysName w(main.settings(), klvtest::granted<klv::rights::Sites>(), &main);
    input::showActive(w);
    EXPECT_EQ(w.cmbSites->currentText(), "Helyi");
    EXPECT_EQ(w.cmbTipus->currentText(), "A4200");
    EXPECT_TRUE(w.btnOK->isEnabled());

    // The other site: a collection kind outside the known ones shows none; TCP/IP relabels.
    input::chooseRow(w.cmbSites, 1);
    EXPECT_EQ(w.edtSysName->text(), "Budapest");
    EXPECT_EQ(w.rgOnline->checkedId(), -1);
    EXPECT_EQ(w.lblTelszam->text(), "IP cím:");
    EXPECT_TRUE(w.cmbComSpeed->isHidden());
    input::chooseRow(w.cmbSites, 0);
    EXPECT_EQ(w.edtSysName->text(), "Helyi");

    // A name in use or of blanks is refused and the old one comes back.
    input::typeAndLeave(w.edtSysName, "Budapest");
    // A refused name puts the old one back and reports why.
    EXPECT_EQ(w.edtSysName->text(), "Helyi");
    EXPECT_EQ(notifier.texts().back(), "Ilyen név már létezik : Budapest");
    input::typeAndLeave(w.edtSysName, "   ");
    EXPECT_EQ(w.edtSysName->text(), "Helyi");
    EXPECT_EQ(notifier.texts().back(), "Üres rendszernév !");
    // A free name is written at once, also into the download schedule of the collection root.
    w.edtRoute->setText(QString::fromStdString(route));
    // The route is set first, so the rename also reaches the schedule in that collection root.
    input::typeAndLeave(w.edtSysName, "Központ");
    EXPECT_TRUE(store.nameExists("Központ"));
    EXPECT_EQ(one(route, R"(SELECT SYSID FROM "letolt.db")"), "Központ");

    // A field that holds no number is reported and nothing is saved: "OK" leaves the window open.
    w.edtMelImpd->setText("abc");
    // B100 is chosen at the same time as the bad number; that TIPUS stays A4200 shows that nothing
    // was saved.
    w.cmbTipus->setCurrentIndex(w.cmbTipus->findText("B100"));
    w.btnOK->click();
    EXPECT_EQ(notifier.texts().back(), "Hibás numerikus érték : abc");
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(store.byName("Központ"));
    EXPECT_EQ(store.byName("Központ")->TIPUS, "A4200");
    w.edtMelImpd->setText("2");
    // "0:01:30" is stored as seconds: 1·60 + 30 = 90.
    w.edtCoMint->setText("0:01:30");
    // A folder name that leads out of the data folder is refused the same way.
    w.edtDir->setText("../../../x");
    w.btnOK->click();
    EXPECT_EQ(notifier.texts().back(), "Hibás mappanév (egyetlen mappa neve adható meg): ../../../x");
    EXPECT_TRUE(w.isVisible());
    // The data folder's own site has an empty folder name, which is accepted for it below.
    EXPECT_EQ(store.byName("Központ")->Dir, "");
    // Clearing the folder field accepts it here, whereas for Budapest an empty field is refused.
    w.edtDir->setText("");
    w.btnOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const auto r = store.byName("Központ");
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->DefMelImpd, 2);
    EXPECT_EQ(r->DefCoMint, 90);
    EXPECT_EQ(r->TIPUS, "B100");
    EXPECT_EQ(r->ROUTE, route);
    EXPECT_EQ(main.settings().SysTipus, "B100");
    EXPECT_EQ(main.settings().CurSysName, "Központ");
    // A collection root apart from the data folder gets a copy of the site records.
    EXPECT_EQ(SiteStore(route).list().size(), 2u);
}

TEST_F(Sites, SettingsKeepASiteInAFolderOfItsOwn)
{
    klv::TMainForm& main = *mainForm;
    SiteStore store(data);
    store.appendNew(klvtest::granted<klv::rights::Sites>(),
                    klv::newSiteRecord("Budapest", "bp", "01", "A4200", 0, data, 1));
    Database(data).execute(R"(INSERT INTO "KOZPONT.DB" (Kozpont) VALUES ('A4200'))");
    klv::TSysName w(main.settings(), klvtest::granted<klv::rights::Sites>(), &main);
    input::showActive(w);
    input::chooseRow(w.cmbSites, 1);
    ASSERT_EQ(w.edtDir->text(), "bp");

    // No folder, or a path in place of one folder name: refused, and the site keeps "bp".
    struct Case {
        // The text typed into the folder field.
        const char* typed;
        // The message expected last for that text.
        std::string message;
    };
    // Empty and blank text, a path and the parent folder are each refused with their own message.
    const Case cases[] = {
        {"", "Üres mappanév !"},
        {"   ", "Üres mappanév !"},
        {"a/b", "Hibás mappanév (egyetlen mappa neve adható meg): a/b"},
        {"..", "Hibás mappanév (egyetlen mappa neve adható meg): .."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared so that back() holds the message of this click only.
        notifier.clear();
        w.edtDir->setText(c.typed);
        w.btnOK->click();
        ASSERT_FALSE(notifier.texts().empty());
        EXPECT_EQ(notifier.texts().back(), c.message);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(store.byName("Budapest")->Dir, "bp");
        // Another site is not shown either while the folder is refused.
        QTest::keyClick(w.cmbSites, Qt::Key_Up);
        EXPECT_EQ(w.cmbSites->currentIndex(), 1);
        EXPECT_EQ(w.edtSysName->text(), "Budapest");
    }
    w.edtDir->setText("budapest");
    // A single folder name is accepted, and it replaces "bp" in the record.
    w.btnOK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(store.byName("Budapest")->Dir, "budapest");
}

}  // namespace

SHELLTEST_MAIN()
