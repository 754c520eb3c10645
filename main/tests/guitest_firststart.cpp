// The first start of a new installation: an empty data folder gets its first site and every
// table, asking only for the site's and the operator's name; the site settings open once.
#include "shelltesting.h"

#include "main/app/startup.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/settings/version.h"
#include "main/ui/sites/sitesettingsdialog.h"
#include "platform/ini/inifile.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <fstream>

namespace {

using shelltest::ShellTest;

class FirstStart : public ShellTest {};

TEST_F(FirstStart, EmptyDataFolderGetsTheFirstSiteAndEveryTable)
{
    ASSERT_FALSE(klv::paths::folderExists(data));
    klv::Clock::setNow(klv::DateTime{klv::Date{2024, 3, 15}, klv::Time::fromHms(9, 30, 0)});
    notifier.queueText("Központ A");   // the first site's name
    notifier.queueText("Teszt Kft.");  // the operator's name
    shelltest::ModalScript modals;
    modals.then([](QDialog* dialog) {
        // The localisation of the new site comes first; closed, it writes nothing.
        EXPECT_EQ(dialog->objectName(), "frmHon");
        dialog->reject();
    });
    modals.then([](QDialog* dialog) {
        // The site settings of the new site. A new installation knows no exchange type yet, so
        // "OK" waits for one to be chosen; the window is closed.
        auto* settings = qobject_cast<klv::TSysName*>(dialog);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->edtSysName->text(), "Központ A");
        EXPECT_FALSE(settings->btnOK->isEnabled());
        EXPECT_TRUE(settings->lblTipusHint->isVisibleTo(settings)) << "a disabled OK says why";
        EXPECT_TRUE(settings->btnTipusRecDef->isVisibleTo(settings)) << "and offers the layout editor";
        dialog->reject();
    });

    mainForm = klv::startProgram(checks, pricing);
    ASSERT_TRUE(mainForm) << "no users: full access without a prompt";
    EXPECT_EQ(mainForm->session().AccessLevel, klv::kFullAccess);
    showAndActivate();
    klv::TMainForm& main = *mainForm;
    EXPECT_GE(main.height(), QGuiApplication::primaryScreen()->availableGeometry().height() / 2)
        << "a first start gives the traffic graph room";

    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"frmHon", "SysName"}))
        << "no login window, the localisation and one settings window";
    ASSERT_EQ(notifier.prompts().size(), 2u);
    EXPECT_EQ(notifier.prompts()[0].prompt, "Központnév:");
    EXPECT_EQ(notifier.prompts()[0].defaultValue, "Helyi");
    EXPECT_EQ(notifier.prompts()[1].prompt, "Üzemeltető neve:");
    EXPECT_TRUE(notifier.messages().empty()) << notifier.texts().front();

    EXPECT_EQ(main.windowTitle().toStdString(), klv::kAppTitle);
    EXPECT_EQ(main.settings().SharedDataPath, data);
    EXPECT_EQ(main.settings().SiteDataPath, data) << "the first site lives in the data folder itself";
    EXPECT_EQ(main.settings().CurSysName, "Központ A");
    EXPECT_EQ(main.KpCombo->count(), 1);
    EXPECT_EQ(main.KpCombo->currentText(), "Központ A");
    EXPECT_EQ(main.settings().OperatorName, "Teszt Kft.");
    EXPECT_EQ(main.settings().VatPercent, 20);
    EXPECT_EQ(main.statusPanel(2)->text(), "Out: -      In: - ");

    // The site record and every table of the shared and the site folder (here one folder).
    EXPECT_EQ(one(data, R"(SELECT COUNT(*) FROM "SYS.DBF")"), "1");
    EXPECT_EQ(one(data, R"(SELECT Sys_ID || '|' || TIPUS || '|' || ROUTE FROM "SYS.DBF")"), "0|A4200|" + data);
    klv::Database db(data);
    for (const char* table :
         {"log.db",      "ppp.db",      "dscr.db",     "szladef.db", "szlafej.db", "szlasor.db", "SYS.DBF",
          "munka.dbf",   "gyujto.dbf",  "gyujti.dbf",  "filter.db",  "filtnod.db", "filtco.db",  "view.db",
          "gyujto.db",   "gyujti.db",   "gongy.dbf",   "kkrt.dbf",   "BATMAIN.DB", "BATUNIT.DB", "BATMAIL.DB",
          "BATMAILS.DB", "BATNODS.DB",  "BATFILE.DB",  "hotel13.db", "DISCNT.DBF", "mellek.dbf", "CSOPORT.DBF",
          "COGRP.DB",    "account.dbf", "pinkod.dbf",  "PABX4.DBF",  "szolg.db",   "szolgx.db",  "szolgn.db",
          "kodok.db",    "kodnvar.db",  "kodbelf.db",  "helynev.db", "csomag.db",  "tblDij.db",  "UGYFEL.DBF",
          "TSZCS.DBF",   "DIJCSOP.DB",  "tblZName.DB", "user.db",    "KOZPONT.DB", "menu.db",    "TMOBIL.DBF",
          "TESZKOZ.DB"})
        EXPECT_TRUE(db.tableExists(table)) << table;
    EXPECT_TRUE(db.indexExists("kodnvar.db", "Varos"));
    for (const char* sub : {"DAT", "LST", "Mirror"})
        EXPECT_TRUE(klv::paths::folderExists(data + sub)) << sub;
    EXPECT_EQ(one(data, R"(SELECT NEV FROM "CSOPORT.DBF")"), "Központ A") << "the root cost centre";
    EXPECT_EQ(one(data, R"(SELECT ifnull(USR, '') || '|' || EVT || '|' || DT FROM "log.db" ORDER BY rowid LIMIT 1)"),
              "|Program indítás|2024-03-15 09:30:00");

    // Later activations ask nothing more; closing the window keeps its settings.
    notifier.clear();
    main.FormActivate();
    EXPECT_TRUE(notifier.prompts().empty());
    main.close();
    std::ifstream ini(bin + "Kalvora.ini");
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("[MAIN]", 0), 0u);
    EXPECT_NE(text.find("Path2db=" + data), std::string::npos);
    klv::MainSettings back;
    back.ExeDir = bin;
    klv::readMainSettings(klv::IniFile(bin + "Kalvora.ini"), back, 0);
    EXPECT_EQ(back.CurrencyText, " Ft");
    EXPECT_EQ(back.MFormHeight, main.height());
}

TEST_F(FirstStart, EmptiedSiteNameTakesTheDefault)
{
    notifier.queueText("   ");
    notifier.queueText(std::nullopt);  // the operator's name cancelled: the suggestion stays
    shelltest::ModalScript modals;
    createWindows();
    mainForm->session().AccessLevel = klv::kFullAccess;
    showAndActivate();
    EXPECT_EQ(mainForm->settings().CurSysName, "Helyi");
    EXPECT_EQ(one(data, R"(SELECT COUNT(*) FROM "user.db")"), "1");
    EXPECT_EQ(modals.seen(), (std::vector<std::string>{"frmHon", "SysName"}));
}

// A Kalvora.ini that is there but cannot be read is said, naming it, and the program ends: on
// its defaults it would lay a new site in another data folder. Nothing is made, asked or written.
TEST_F(FirstStart, AKalvoraIniThatCannotBeReadIsSaidAndNothingStarts)
{
    std::filesystem::remove(bin + "Kalvora.ini");
    std::filesystem::create_directory(bin + "Kalvora.ini");
    shelltest::ModalScript modals;
    EXPECT_EQ(klv::startProgram(checks, pricing), nullptr);
    ASSERT_EQ(notifier.messages().size(), 1u);
    EXPECT_NE(notifier.messages()[0].text.find(bin + "Kalvora.ini"), std::string::npos) << notifier.messages()[0].text;
    EXPECT_TRUE(notifier.prompts().empty());
    EXPECT_TRUE(modals.seen().empty());
    EXPECT_FALSE(klv::paths::folderExists(klv::defaultSharedDataPath(bin)));
    EXPECT_FALSE(klv::paths::folderExists(data));
}

}  // namespace

SHELLTEST_MAIN()
