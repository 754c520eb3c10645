// The main window: the menu enabled by the user's level, the language switch of its texts, and
// the commands that call the pricing library and the libraries loaded by name.
#include "shelltesting.h"

#include "main/core/pricing/progresslines.h"
#include "main/core/users/menurights.h"
#include "main/ui/users/menurightsdialog.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/sitelock.h"
#include "platform/words/language.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using klv::Database;
using shelltest::ShellTest;

class MainWindow : public ShellTest {
protected:
    // A set-up installation: the first site and its tables, then the window is made anew.
    MainWindow()
    {
        startAtFirstSite();
        closeWindows();
        notifier.clear();
    }

    klv::TMainForm& openAs(int level, const std::string& user = "Éva")
    {
        klv::TMainForm& main = createWindows();
        mainForm->session().AccessLevel = level;
        mainForm->session().LoggedUser = user;
        showAndActivate();
        return main;
    }

    // menu.db with every right, then the given rights taken from a level.
    void rights(const std::vector<std::pair<std::string, int>>& denied)
    {
        klv::TMainForm& main = createWindows();
        const klv::MenuShape shape = main.menuShape();
        Database db(data);
        klv::rebuildMenuTable(klvtest::granted<klv::rights::PasswSet>(), db, shape);
        const auto rows = klv::defaultMenuRows(shape);
        for (const auto& [name, level] : denied) {
            QAction* a = main.action(QString::fromStdString(name));
            ASSERT_NE(a, nullptr) << name;
            for (size_t r = 0; r < rows.size(); ++r) {
                QMenu* menu = main.mainMenu(rows[r].item);
                QAction* entry = rows[r].subItem == 0 ? menu->menuAction() : menu->actions().value(rows[r].subItem - 1);
                if (entry == a)
                    klv::setMenuRight(klvtest::granted<klv::rights::PasswSet>(), db, static_cast<int>(r), level, false);
            }
        }
        closeWindows();
    }

    static bool enabled(const klv::TMainForm& main, const char* name) { return main.action(name)->isEnabled(); }
};

TEST_F(MainWindow, MenuEnabledByLevel)
{
    rights({{"mnuSites", 3}, {"mnuAbout", 3}, {"mnuRecalc", 3}, {"mnuAbout", 7}});
    {
        klv::TMainForm& main = openAs(3);
        EXPECT_EQ(main.settings().LoginName, "Éva");
        EXPECT_EQ(main.statusPanel(1)->text(), "Éva");
        EXPECT_FALSE(enabled(main, "mnuSites"));
        EXPECT_FALSE(enabled(main, "mnuAbout"));
        EXPECT_TRUE(enabled(main, "mnuExit"));
        EXPECT_TRUE(enabled(main, "mnuHelp"));
        EXPECT_TRUE(enabled(main, "btnCharts"));
        // Items whose window this program does not have yet stay off at every level.
        EXPECT_FALSE(enabled(main, "btnCalc"));
        closeWindows();
    }
    {
        klv::TMainForm& main = openAs(7);
        EXPECT_TRUE(enabled(main, "mnuSites"));
        EXPECT_FALSE(enabled(main, "mnuAbout"));
        closeWindows();
    }
    {
        // Full access (no users, or the master code) leaves the menu as it is made.
        klv::TMainForm& main = openAs(klv::kFullAccess, "");
        EXPECT_TRUE(enabled(main, "mnuSites"));
        EXPECT_TRUE(enabled(main, "mnuAbout"));
        EXPECT_EQ(main.statusPanel(1)->text(), "");
    }
}

TEST_F(MainWindow, CommandsNeverReenableWhatTheRightsKeepOff)
{
    rights({{"mnuRecalc", 3}});
    klv::TMainForm& main = createWindows();
    main.setRectimeDialog(
        [](klv::RightProof<klv::rights::Recalc>) { return true; });  // the re-pricing window, answered with OK
    mainForm->session().AccessLevel = 3;
    showAndActivate();
    ASSERT_FALSE(enabled(main, "mnuRecalc"));

    // The import through the outside library prices what it brought, then gives the controls
    // back: the denied one stays off.
    fs::copy_file(KLV_TEST_BIN_DIR "/standins/libimpZARK.so", bin + "libimpZARK.so");
    main.action("mnuImpZARK")->setEnabled(true);
    main.action("mnuImpZARK")->trigger();
    ASSERT_EQ(pricing.calls.size(), 1u);
    EXPECT_TRUE(pricing.calls[0].showForm);
    EXPECT_TRUE(pricing.calls[0].showCancel);
    EXPECT_FALSE(pricing.calls[0].newData);
    EXPECT_EQ(pricing.calls[0].workTable, "munka.dbf");
    EXPECT_EQ(pricing.calls[0].sysId, main.settings().SysID);
    EXPECT_FALSE(enabled(main, "mnuRecalc"));
    EXPECT_FALSE(main.Busy);
    std::ifstream calls(data + "standin-calls.txt");
    std::string line;
    std::getline(calls, line);
    EXPECT_EQ(line, "ImportZARK " + data);
}

// A re-pricing whose program died (its backups with nobody's lock on them) is put back when the
// program checks the site: the user is told, the months are as before it and its moved calls
// are no longer waiting to be priced again; the event log says so in the program's language.
TEST_F(MainWindow, ADeadRepricingIsPutBackWhenTheSiteIsChecked)
{
    const std::string site = openAs(klv::kFullAccess).settings().SiteDataPath;
    closeWindows();
    {
        Database dat(site + "DAT/");
        dat.exec(R"(CREATE TABLE "TO240300.dbf" (EXT CHAR(12)))");
        dat.exec(R"(INSERT INTO "TO240300.dbf" VALUES ('half-done'))");
        dat.exec(R"(CREATE TABLE "TO240300.bak" (EXT CHAR(12)))");
        dat.exec(R"(INSERT INTO "TO240300.bak" VALUES ('before'))");
        Database(site).exec(R"(INSERT INTO "munka.dbf" ("EXT") VALUES ('moved'))");
    }
    notifier.clear();
    openAs(klv::kFullAccess);
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"A program félbeszakadt újraárazásból eredö\nbiztonsági adat "
                                       "állományokat talált és megkezdi\nazok helyreállítását."});
    EXPECT_EQ(one(site + "DAT/", R"(SELECT group_concat(EXT) FROM "TO240300.dbf")"), "before");
    EXPECT_TRUE(Database(site + "DAT/").listTables("T*.bak").empty());
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "munka.dbf")"), "0");
    EXPECT_EQ(one(data,
                  R"(SELECT COUNT(*) FROM "log.db" WHERE EVT LIKE '%Egy félbeszakadt újraszámlázás visszavonva, )"
                  R"(a havi hívástáblák olyanok, mint előtte: TO240300.dbf')"),
              "1");
}

// Rows of an older site that break rules made now stay, each one a line of the event log named by
// what its window shows; the user is told once how many, not in a box a table. A code's second
// current version is told at every opening while it stands.
TEST_F(MainWindow, RowsBreakingTheRulesAreKeptInTheEventLogAndToldOnce)
{
    const std::string site = openAs(klv::kFullAccess).settings().SiteDataPath;
    closeWindows();
    {
        Database db(site);
        for (const char* table : {"mellek.dbf", "account.dbf"})
            for (const char* event : {"insert", "update"})
                db.exec(std::string("DROP TRIGGER \"rules of ") + table + " on " + event + "\"");
        db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Valid") VALUES (' 101', 'Régi Béla', '3000-01-01'),
                   ('100', 'Első', '3000-01-01'), ('100', 'Második', '3000-01-01'))");
        db.exec(R"(INSERT INTO "account.dbf" ("Kod", "Nev") VALUES ('1001 ', 'Régi'))");
    }
    notifier.clear();
    openAs(klv::kFullAccess);
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"4 meglévő sor nem felel meg a táblák szabályainak. A sorok megmaradtak; az "
                                       "eseménynapló sorolja fel őket, az ablakaikban javíthatók vagy törölhetők."});
    EXPECT_EQ(one(data, R"(SELECT group_concat(line, '|') FROM (SELECT substr(EVT, instr(EVT, ': "') + 2) AS line
                           FROM "log.db" WHERE EVT LIKE '%szabály%' ORDER BY rowid))"),
              "\" 101\", \"Régi Béla\", aktuális változat: A kód elején vagy végén szóköz áll|"
              "\"100\", \"Első\", aktuális változat: Ez a kód már szerepel|"
              "\"100\", \"Második\", aktuális változat: Ez a kód már szerepel|"
              "\"1001 \", \"Régi\": A kód elején vagy végén szóköz áll");
    // Told once; but a code's second current version, which pricing meets, as long as it stands.
    closeWindows();
    notifier.clear();
    openAs(klv::kFullAccess);
    EXPECT_EQ(notifier.texts(),
              std::vector<std::string>{"2 meglévő sor nem felel meg a táblák szabályainak. A sorok megmaradtak; az "
                                       "eseménynapló sorolja fel őket, az ablakaikban javíthatók vagy törölhetők."});
    Database(site).exec(R"(DELETE FROM "mellek.dbf" WHERE "Nev" = 'Második')");
    closeWindows();
    notifier.clear();
    openAs(klv::kFullAccess);
    EXPECT_TRUE(notifier.texts().empty()) << "told once";
}

TEST_F(MainWindow, RepricingRunsThroughThePricingLibraryWithTheMemo)
{
    klv::TMainForm& main = createWindows();
    bool chosen = false;
    main.setRectimeDialog([&chosen](klv::RightProof<klv::rights::Recalc>) { return chosen; });
    mainForm->session().AccessLevel = klv::kFullAccess;
    showAndActivate();
    {
        Database site(main.settings().SiteDataPath);
        ASSERT_TRUE(site.tableExists("munka.dbf"));
    }

    ASSERT_TRUE(enabled(main, "mnuRecalc"));
    main.action("mnuRecalc")->trigger();  // the window closed without a period: nothing is priced
    EXPECT_TRUE(pricing.calls.empty());

    // The whole run holds the site's re-pricing lock, so that an import never mistakes it for
    // one whose program died; while another program holds it, no re-pricing starts.
    bool lockedMeanwhile = false;
    main.setRectimeDialog([&](klv::RightProof<klv::rights::Recalc>) {
        lockedMeanwhile = !klv::SiteLock::acquire(main.settings().SiteDataPath, klv::SiteLockKind::Repricing);
        return false;
    });
    main.action("mnuRecalc")->trigger();
    EXPECT_TRUE(lockedMeanwhile);
    {
        const auto other = klv::SiteLock::acquire(main.settings().SiteDataPath, klv::SiteLockKind::Repricing);
        ASSERT_TRUE(other);
        lockedMeanwhile = false;
        notifier.clear();
        main.action("mnuRecalc")->trigger();
        EXPECT_FALSE(lockedMeanwhile) << "the period window does not open";
        EXPECT_EQ(notifier.texts(),
                  std::vector<std::string>{"A központ hívásait épp egy másik program számlázza "
                                           "újra; most nem kezdhető újraszámlázás."});
        EXPECT_FALSE(main.Busy);
    }
    main.setRectimeDialog([&chosen](klv::RightProof<klv::rights::Recalc>) { return chosen; });

    chosen = true;
    main.chkTrack->click();  // background pricing: no progress window
    for (int i = 1; i <= 1200; ++i)
        pricing.lines.push_back("line " + std::to_string(i));
    main.action("mnuRecalc")->trigger();
    ASSERT_EQ(pricing.calls.size(), 1u);
    EXPECT_FALSE(pricing.calls[0].showForm);
    EXPECT_FALSE(pricing.calls[0].newData);
    EXPECT_FALSE(Database(main.settings().SiteDataPath).tableExists("munka.dbf")) << "a priced work table is removed";
    EXPECT_TRUE(enabled(main, "mnuRecalc"));
    const QTextDocument* memo = main.calcMemo->document();
    EXPECT_LE(memo->blockCount(), klv::kMaxProgressLines + 2);
    EXPECT_EQ(memo->firstBlock().text(), QString::fromUtf8(klv::kProgressHeader));
    EXPECT_EQ(memo->lastBlock().text(), "line 1200");

    // A run that fails keeps the work table.
    CHKDB_MUNKA(main.settings().SiteDataPath.c_str(), "munka.dbf", false);
    pricing.result = false;
    main.action("mnuRecalc")->trigger();
    EXPECT_TRUE(Database(main.settings().SiteDataPath).tableExists("munka.dbf"));

    // A guarded command started while another runs does nothing.
    main.Busy = true;
    ASSERT_TRUE(enabled(main, "mnuRecalc"));
    main.action("mnuRecalc")->trigger();
    EXPECT_EQ(pricing.calls.size(), 2u);
}

TEST_F(MainWindow, TheStructureCommandShowsTheDepartmentPlugInAndLogsItsUse)
{
    klv::TMainForm& main = openAs(klv::kFullAccess, "");
    const std::string logged = R"(SELECT COUNT(*) FROM "log.db" WHERE EVT = 'Költséghelyek módosítása')";
    main.action("mnuStruct")->trigger();  // no plug-in beside the program: said, nothing logged
    EXPECT_EQ(notifier.messages().size(), 1u);
    EXPECT_EQ(one(data, logged), "0");
    notifier.clear();

    fs::create_symlink(KLV_BIN_DIR "/libklvdept.so", bin + "libklvdept.so");
    std::string title;
    bool busyMeanwhile = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (window && window->objectName() == "frmCsoportMain") {
            title = window->windowTitle().toStdString();
            busyMeanwhile = main.Busy;
            window->reject();
        } else if (window && clock.elapsed() > 20000) {
            ADD_FAILURE() << "no structure window within 20 s";
            window->reject();
        }
    });
    poll.start();
    main.action("mnuStruct")->trigger();
    poll.stop();
    EXPECT_EQ(title, "Költséghelyek / Mellékek");
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_FALSE(main.Busy);
    EXPECT_EQ(one(data, logged), "1");
    EXPECT_TRUE(notifier.messages().empty());
}

TEST_F(MainWindow, ChartPluginAndMissingLibraries)
{
    klv::TMainForm& main = openAs(klv::kFullAccess, "");
    EXPECT_FALSE(enabled(main, "mnuImpZARK")) << "no outside import library here";
    main.action("mnuGraph")->trigger();  // no chart plug-in: only the log line
    fs::copy_file(KLV_TEST_BIN_DIR "/standins/libklvchart.so", bin + "libklvchart.so");
    main.action("btnCharts")->trigger();
    std::ifstream calls(data + "standin-calls.txt");
    std::string line;
    std::getline(calls, line);
    EXPECT_EQ(line, "Stat " + data);
    EXPECT_EQ(one(data, R"(SELECT COUNT(*) FROM "log.db" WHERE EVT = 'Grafikon készítés')"), "2");
    EXPECT_TRUE(notifier.messages().empty());

    // The help is offered where its pages are installed.
    EXPECT_FALSE(enabled(main, "mnuHelpCnt"));
    closeWindows();
    fs::create_directories(bin + "help");
    std::ofstream(bin + "help/index.html") << "<html></html>";
    EXPECT_TRUE(enabled(openAs(klv::kFullAccess, ""), "mnuHelpCnt"));
}

TEST_F(MainWindow, LanguageSwitchRenamesTheWindowTexts)
{
    klv::TMainForm& main = openAs(klv::kFullAccess, "");
    auto text = [&main](const char* name) { return main.action(name)->text().toStdString(); };
    EXPECT_EQ(text("mnuFile"), "&Fájl");
    EXPECT_EQ(main.lblKozpont->text(), "Központ:");

    main.settings().LanguageIndex = klv::kEnglish;
    main.SetLangMain();
    EXPECT_EQ(text("mnuFile"), "&File");
    EXPECT_EQ(text("mnuSysnew"), "&New site...");
    EXPECT_EQ(text("mnuImp"), "Import") << "an item without an English text keeps its caption";
    EXPECT_EQ(main.action("btnCharts")->toolTip().toStdString(), "Statistics");
    EXPECT_EQ(main.lblKozpont->text(), "Site:");
    EXPECT_EQ(main.chkTrack->text(), "&Process in background");
    EXPECT_EQ(main.msg("@cLogNewSys"), "Creating new site");
    EXPECT_EQ(main.msg("@cNoSuchKey"), "@cnosuchkey");

    main.settings().LanguageIndex = klv::kRomanian;  // the third column repeats English
    main.SetLangMain();
    EXPECT_EQ(text("mnuList"), "&Reports");
    EXPECT_EQ(main.windowTitle(), "Kalvora 1.3b") << "the caption is the program's title in every language";

    main.settings().LanguageIndex = klv::kHungarian;
    main.SetLangMain();
    EXPECT_EQ(text("mnuList"), "&Listák");
    EXPECT_EQ(main.chkTrack->text(), "Feldolgozás a &háttérben");
}

// Qt's own texts and the calendars follow the program's language from the start, and switch with
// the operator settings window as the program's own texts do.
TEST_F(MainWindow, QtsTextsAndMonthsFollowTheLanguageFromStartAndSwitch)
{
    const auto cancelOfANewDialog = [] {
        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        return buttons.button(QDialogButtonBox::Cancel)->text().toStdString();
    };
    folder.ini("MAIN", "Language", "1");
    klv::TMainForm& main = openAs(klv::kFullAccess, "");
    EXPECT_EQ(cancelOfANewDialog(), "Cancel");
    EXPECT_EQ(QLocale().monthName(4).toStdString(), "April");

    input::ModalScript modals;
    modals.then([](QDialog* settings) {
        ASSERT_EQ(settings->objectName(), "frmUser");
        input::chooseRow(settings->findChild<QComboBox*>("cbLang"), klv::kHungarian);
        settings->findChild<QPushButton*>("btnOk")->click();
    });
    main.action("mnuWorkPref")->trigger();
    EXPECT_EQ(modals.seen(), std::vector<std::string>{"frmUser"});
    EXPECT_EQ(main.action("mnuFile")->text().toStdString(), "&Fájl");
    EXPECT_EQ(cancelOfANewDialog(), "Mégsem");
    EXPECT_EQ(QLocale().monthName(4).toStdString(), "április");
}

TEST_F(MainWindow, RightsWindowShowsTheMenuAndSavesADoubleClick)
{
    klv::TMainForm& main = openAs(klv::kFullAccess, "");
    {
        Database db(data);
        db.emptyTable("menu.db");  // a menu of another size: rebuilt when the window opens
    }
    klv::TSetMenu w(main.menuShape(), data, klv::kHungarian, klvtest::granted<klv::rights::PasswSet>(), &main);
    w.show();
    const int entries = klv::menuEntryCount(main.menuShape());
    ASSERT_EQ(w.DBGrid1->rowCount(), entries);
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "Fájl");
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), "Feldolgozás");
    EXPECT_EQ(w.windowTitle(), "Menüpontok engedélyezése");

    input::doubleClickCell(w.DBGrid1, w.DBGrid1->model()->index(0, 0));      // a caption cell does nothing
    input::doubleClickCell(w.DBGrid1, w.DBGrid1->model()->index(0, 2 + 4));  // level 5 of the first entry
    Database db(data);
    auto rows = klv::readMenuRows(db);
    ASSERT_EQ(static_cast<int>(rows.size()), entries);
    EXPECT_FALSE(rows[0].levels[4]);
    EXPECT_TRUE(rows[0].levels[3]);
    input::doubleClickCell(w.DBGrid1, w.DBGrid1->model()->index(0, 2 + 4));
    EXPECT_TRUE(klv::readMenuRows(db)[0].levels[4]);
}

}  // namespace

SHELLTEST_MAIN()
