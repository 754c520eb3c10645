// The master-data windows on the paths that stored what they are meant to refuse: a listed charge
// group's name by a changed SAP code, a package without a name or with another's, a provider
// of blanks, a dialling code the filter hides, an account code or category taken by another row.
// The buttons mirror the stores' rules; a write that slips past them is refused in the program's
// language. And the code file that the code window writes comes back in through its import; a
// table's text import takes no file that holds a code twice or leaves one blank.
#include "main/tests/masterdata/masterdatawindowtest.h"

#include "main/ui/masterdata/accountcodewindow.h"
#include "main/ui/masterdata/chargegroupwindow.h"
#include "main/ui/masterdata/citywindow.h"
#include "main/ui/masterdata/codewindow.h"
#include "main/ui/masterdata/customerregisterwindow.h"
#include "main/ui/masterdata/numbercategorywindow.h"
#include "main/ui/masterdata/packagewindow.h"
#include "main/ui/masterdata/providerwindow.h"
#include "main/ui/masterdata/trunkgroupdialog.h"
#include "main/ui/masterdata/trunkgroupwindow.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/messagewindows.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

using MasterDataRuleWindows = mdtest::MasterDataWindowTest;

int rowOf(QListWidget* list, const QString& text)
{
    return list->row(list->findItems(text, Qt::MatchExactly).value(0));
}

TEST_F(MasterDataRuleWindows, AChargeGroupTakesNoListedNameWithANewSapCode)
{
    klv::Database(data).exec(R"(INSERT INTO "DIJCSOP.DB" VALUES (1, 'Mobil', 'M1'), (2, 'Vezetékes', NULL))");
    klv::TfrmDijCsop w(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(w);
    input::clickRow(w.lbDijCsop, rowOf(w.lbDijCsop, "Mobil"));
    type(w.edName, "Vezetékes");
    type(w.edSAP, "M2");
    EXPECT_FALSE(w.btnMod->isEnabled()) << "another group's name";
    w.btnMod->click();
    EXPECT_THAT(rows(data, R"(SELECT "Nev" FROM "DIJCSOP.DB" WHERE "Nev" = 'Vezetékes')"), ElementsAre("Vezetékes"));

    // Its own name, in any case, with a new SAP code is stored.
    type(w.edName, "mobil");
    type(w.edSAP, "M3");
    ASSERT_TRUE(w.btnMod->isEnabled());
    w.btnMod->click();
    EXPECT_THAT(rows(data, R"(SELECT "Nev", "SAP_KOD" FROM "DIJCSOP.DB" WHERE "ID" = 1)"), ElementsAre("mobil|M3"));
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
}

TEST_F(MasterDataRuleWindows, APackageKeepsANameOfItsOwn)
{
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Első'), (2, 'Második');
        INSERT INTO "szolg.db" VALUES (1, 'Alap', '12'), (2, 'Kedvező', '34');
        INSERT INTO "szolgx.db" VALUES (1, 1), (1, 2))");
    const std::string stored = R"(SELECT "SZ_AZON", "SZ_NEV", "SZ_KOD" FROM "szolg.db" ORDER BY 1)";
    const std::vector<std::string> before = rows(data, stored);
    klv::TfrmSzolg w(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(), mainForm.get());
    input::showActive(w);
    input::clickRow(w.lbCsomag, rowOf(w.lbCsomag, "Kedvező"));

    type(w.edName, "");
    EXPECT_FALSE(w.btnMod->isEnabled()) << "no name";
    w.btnMod->click();
    type(w.edName, "Alap");
    type(w.edBehiv, "99");
    EXPECT_FALSE(w.btnMod->isEnabled()) << "another package's name with a new dial-in number";
    w.btnMod->click();
    input::chooseRow(w.cbSzolg, w.cbSzolg->findText("Második"));
    EXPECT_FALSE(w.btnMod->isEnabled()) << "another package's name with another provider";
    w.btnMod->click();
    EXPECT_EQ(rows(data, stored), before);

    type(w.edName, "Kedvező");
    ASSERT_TRUE(w.btnMod->isEnabled()) << "its own name";
    w.btnMod->click();
    EXPECT_THAT(rows(data, stored), ElementsAre("1|Alap|12", "2|Kedvező|99"));
    EXPECT_THAT(rows(data, R"(SELECT "Szolg_id" FROM "szolgx.db" WHERE "Csom_id" = 2)"), ElementsAre("2"));
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
}

TEST_F(MasterDataRuleWindows, AProviderIsNotRenamedToBlanks)
{
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Első'))");
    klv::TfrmSzolgN w(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(), mainForm.get());
    input::showActive(w);
    type(w.edName, "   ");
    EXPECT_FALSE(w.btnMod->isEnabled());
    EXPECT_FALSE(w.btnNew->isEnabled());
    w.btnMod->click();
    type(w.edName, " Új név ");
    ASSERT_TRUE(w.btnMod->isEnabled());
    w.btnMod->click();
    EXPECT_THAT(rows(data, R"(SELECT * FROM "szolgn.db")"), ElementsAre("1|Új név"));
}

// A provider is told apart by its name: New and Rename are off for another provider's, a name
// another workstation gave a provider meanwhile is refused in the window's words, and a provider
// keeps its own name in other letters.
TEST_F(MasterDataRuleWindows, AProviderTakesNoOtherProvidersName)
{
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Telekom'), (2, 'Mobil'))");
    const std::string stored = R"(SELECT * FROM "szolgn.db" ORDER BY 1)";
    klv::TfrmSzolgN w(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(), mainForm.get());
    input::showActive(w);
    input::clickRow(w.lbSzolg, rowOf(w.lbSzolg, "Mobil"));
    type(w.edName, " Telekom");
    EXPECT_FALSE(w.btnNew->isEnabled());
    EXPECT_FALSE(w.btnMod->isEnabled());
    w.btnNew->click();
    w.btnMod->click();
    EXPECT_THAT(rows(data, stored), ElementsAre("1|Telekom", "2|Mobil"));
    type(w.edName, "TELEKOM");
    EXPECT_TRUE(w.btnNew->isEnabled()) << "the buttons mirror the store, which tells names apart by their letters";

    type(w.edName, "Vodafone");
    ASSERT_TRUE(w.btnNew->isEnabled());
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (3, 'Vodafone'))");
    w.btnNew->click();
    EXPECT_THAT(notifier.texts(), ElementsAre("Ilyen nevű szolgáltató már van: Vodafone"));
    EXPECT_EQ(w.lbSzolg->count(), 2) << "nothing added to the list";
    EXPECT_THAT(rows(data, stored), ElementsAre("1|Telekom", "2|Mobil", "3|Vodafone"));

    type(w.edName, "MOBIL");
    ASSERT_TRUE(w.btnMod->isEnabled()) << "its own name in capitals";
    w.btnMod->click();
    EXPECT_THAT(rows(data, stored), ElementsAre("1|Telekom", "2|MOBIL", "3|Vodafone"));
    EXPECT_EQ(notifier.texts().size(), 1u);
}

// A code the filter hides is stored all the same: New is off for it; a code that another
// workstation stored after it was typed is refused in the window's words, not the store's.
TEST_F(MasterDataRuleWindows, ADiallingCodeTheFilterHidesIsNotNew)
{
    klv::Database(data).exec(R"(INSERT INTO "helynev.db" VALUES (1, 'Budapest');
        INSERT INTO "kodok.db" VALUES ('2', 1))");
    klv::TfrmKodMan w(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    input::showActive(w);
    input::chooseRow(w.cbFilter, 3);  // "Nemzetközi"
    ASSERT_EQ(w.lbPrefix->topLevelItemCount(), 0);
    type(w.edPrefix, "2");
    w.cbName->setEditText("Győr");
    EXPECT_FALSE(w.btnNew->isEnabled());
    w.btnNew->click();
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());

    type(w.edPrefix, "0036");
    ASSERT_TRUE(w.btnNew->isEnabled());
    klv::Database(data).exec(R"(INSERT INTO "kodok.db" VALUES ('0036', 1))");
    w.btnNew->click();
    EXPECT_THAT(notifier.texts(), ElementsAre("Ez a kód már szerepel: 0036"));
    EXPECT_THAT(rows(data, R"(SELECT * FROM "kodok.db" ORDER BY 1)"), ElementsAre("0036|1", "2|1"));
    EXPECT_THAT(rows(data, R"(SELECT "Hely" FROM "helynev.db")"), ElementsAre("Budapest")) << "no place made";
}

// The window's export of a code whose place is gone comes back in through its import, and a
// file the import refuses is told in the window's words, naming its line.
TEST_F(MasterDataRuleWindows, TheCodeFileComesBackInWhole)
{
    klv::Database(data).exec(R"(INSERT INTO "helynev.db" VALUES (1, 'Győr');
        INSERT INTO "kodok.db" VALUES ('0696', 1), ('0699', 77))");
    const std::string codes = R"(SELECT * FROM "kodok.db" ORDER BY 1)";
    const std::vector<std::string> before = rows(data, codes);
    klv::TfrmKodMan w(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    input::showActive(w);
    const std::string file = tmp.path() + "kodok.csv";
    w.ChooseFile = [&](bool) { return std::optional<std::string>(file); };
    w.findChild<QAction*>("mnuExport")->trigger();
    EXPECT_EQ(klv::readFileBytes(file).bytes, "KOD;HELY;HELY_ID\r\n0696;Győr;1\r\n0699;;77\r\n");
    w.findChild<QAction*>("mnuImport")->trigger();
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
    EXPECT_EQ(rows(data, codes), before);
    EXPECT_THAT(rows(data, R"(SELECT * FROM "helynev.db")"), ElementsAre("1|Győr"));

    ASSERT_TRUE(klv::writeFileAtomic(file, "KOD;HELY;HELY_ID\r\n0696;Győr;1\r\n;Győr;1\r\n"));
    w.findChild<QAction*>("mnuImport")->trigger();
    EXPECT_THAT(notifier.texts(), ElementsAre("Error while importing. Message: 3. sor (;Győr;1): Üres kód !"));
    EXPECT_EQ(rows(data, codes), before);
}

TEST_F(MasterDataRuleWindows, AnAccountCodeOrCategoryTakesNoOtherRowsKey)
{
    klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1);
        INSERT INTO "TSZCS.DBF" VALUES ('Partner', 1, NULL), ('Szállító', 2, NULL))");
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    input::showActive(accounts);
    ASSERT_EQ(accounts.ed_kod->text(), "11");
    type(accounts.ed_kod, "22");
    EXPECT_FALSE(accounts.btnMod->isEnabled()) << "the other row's code";
    accounts.btnMod->click();
    EXPECT_THAT(rows(site(), R"(SELECT "KOD" FROM "account.dbf" ORDER BY 1)"), ElementsAre("11", "22"));

    klv::Tfrmtelcsop categories(settings(), klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    input::showActive(categories);
    input::clickRow(categories.lbNev, rowOf(categories.lbNev, "Szállító"));
    type(categories.ed_nev, "Partner");
    EXPECT_FALSE(categories.btn_Mod->isEnabled());
    EXPECT_FALSE(categories.btn_New->isEnabled());
    type(categories.ed_nev, "Szállító");
    type(categories.ed_megj, "beszállítók");
    ASSERT_TRUE(categories.btn_Mod->isEnabled()) << "its own name with a new note";
    EXPECT_FALSE(categories.btn_New->isEnabled());
    categories.btn_Mod->click();
    EXPECT_THAT(rows(site(), R"(SELECT * FROM "TSZCS.DBF" ORDER BY 2)"),
                ElementsAre("Partner|1|", "Szállító|2|beszállítók"));
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
}

// A window takes typed or pasted text as the web's forms do: without the spaces around it; a
// control character at its end stays, and the table's rule refuses it in the window's words.
TEST_F(MasterDataRuleWindows, AWindowTakesTypedTextAsTheWebDoes)
{
    klv::Tfrmtelcsop categories(settings(), klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    input::showActive(categories);
    // Pasted: a control character is not typed.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("Kiss\v"));
    categories.ed_nev->setFocus();
    QTest::keyClick(categories.ed_nev, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(categories.ed_nev->text(), QString::fromUtf8("Kiss\v"));
    ASSERT_TRUE(categories.btn_New->isEnabled());
    categories.btn_New->click();
    EXPECT_EQ(notifier.texts().back(),
              "A név vezérlőkaraktert, láthatatlan karaktert vagy sortörést tartalmaz: "
              "\"Kiss<U+000B>\"");
    EXPECT_THAT(rows(site(), R"(SELECT "Nev" FROM "TSZCS.DBF")"), ::testing::IsEmpty());
    type(categories.ed_nev, QString::fromUtf8("\u00a0 Kiss\u3000"));
    categories.btn_New->click();
    EXPECT_THAT(rows(site(), R"(SELECT "Nev" FROM "TSZCS.DBF")"), ElementsAre("Kiss"));
}

// A row another program changed after the window showed it: Modify writes nothing over it and
// says so, in the window's words.
TEST_F(MasterDataRuleWindows, AnAccountCodeChangedMeanwhileIsNotWrittenOver)
{
    klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1))");
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    input::showActive(accounts);
    ASSERT_EQ(accounts.ed_kod->text(), "11");
    klv::Database(site()).exec(R"(UPDATE "account.dbf" SET "NEV" = 'Másik program' WHERE "KOD" = '11')");
    type(accounts.ed_nev, "Projekt X");
    ASSERT_TRUE(accounts.btnMod->isEnabled());
    accounts.btnMod->click();
    EXPECT_EQ(notifier.texts().back(),
              "A sort közben egy másik program törölte vagy megváltoztatta, ezért nem változott: 11");
    EXPECT_THAT(rows(site(), R"(SELECT "KOD", "NEV" FROM "account.dbf" ORDER BY 1)"),
                ElementsAre("11|Másik program", "22|Iroda"));
}

// The text import of a whole table through its window, with the file dialog and the separator
// answered as the user does: a file with a code twice or a blank one is refused in the window's
// words naming the value and the line, the table as it was; a file the rules take goes in.
TEST_F(MasterDataRuleWindows, AnImportedTableMeetsTheRuleOfEachRow)
{
    klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1);
        INSERT INTO "UGYFEL.DBF" VALUES ('0612345', 'Kovács', NULL, 0, 1))");
    const std::string file = tmp.path() + "import.txt";
    mainForm->tableTransfer().ChooseFile = [&](const std::string&, bool) { return std::optional<std::string>(file); };
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    klv::TUgyfelParamSet customers(settings(), mainForm->tableTransfer(), mainForm->session().rights(),
                                   klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    klv::TfrmCoGroup groups(settings(), mainForm->tableTransfer(), klvtest::granted<klv::rights::CoGroup>(),
                            mainForm.get());
    input::showActive(groups);
    groups.TreeView1->setFocus(Qt::MouseFocusReason);  // the groups, not the ports
    const struct {
        const char* what;
        QWidget& window;
        const char* table;
        std::string text;
        std::string told;          // "" for a file that goes in
        std::string removed = {};  // what a file that goes in says of the rows it removed
    } cases[] = {
        {"an account code twice", accounts, "account.dbf", "KOD;NEV\r\n33;A\r\n44;B\r\n33;C\r\n",
         "Ez a kód már szerepel: 33\nSor: 4"},
        {"an account code without a name", accounts, "account.dbf", "KOD;NEV\r\n33;A\r\n44;\r\n", "Üres név !\nSor: 3"},
        {"a blank account code", accounts, "account.dbf", "NEV;KOD;IMPDIJ\r\nA; ;1\r\n", "Üres kód !\nSor: 2"},
        {"an account file the rules take", accounts, "account.dbf", "KOD;NEV\r\n11;Projekt\r\n011;Iroda\r\n", "",
         "2 korábbi sor nincs a fájlban, ezek törlődtek a táblából; a tábla korábbi sorai: account.bak"},
        {"a register number twice", customers, "UGYFEL.DBF", "TELSZAM;NEV\r\n0612345;A\r\n0612345;B\r\n",
         "Már van ilyen szám!!!: 0612345\nSor: 3"},
        {"a blank register number", customers, "UGYFEL.DBF", "TELSZAM;NEV\r\n;A\r\n", "Üres szám !\nSor: 2"},
        {"a register file the rules take", customers, "UGYFEL.DBF", "TELSZAM;NEV\r\n0612345;\r\n0699;B\r\n", "",
         "1 korábbi sor nincs a fájlban, ezek törlődtek a táblából; a tábla korábbi sorai: UGYFEL.bak"},
        {"a trunk group's id twice", groups, "cogrp.db", "id;parent;name\r\n0;-1;Gyökér\r\n1;0;A\r\n1;0;B\r\n",
         "Ez az azonosító már foglalt: 1\nSor: 4"},
        {"a group file the rules take", groups, "cogrp.db", "id;parent;name\r\n0;-1;Gyökér\r\n1;0;A\r\n2;0;A\r\n", "",
         "1 korábbi sor nincs a fájlban, ezek törlődtek a táblából; a tábla korábbi sorai: cogrp.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = std::string(R"(SELECT * FROM ")") + c.table + R"(" ORDER BY rowid)";
        const std::vector<std::string> before = rows(site(), table);
        ASSERT_TRUE(klv::writeFileAtomic(file, c.text));
        notifier.clear();
        notifier.queueText(";");
        c.window.findChild<QAction*>("mnuImport")->trigger();
        if (c.told.empty()) {
            EXPECT_THAT(notifier.texts(), ElementsAre(c.removed));
            EXPECT_NE(rows(site(), table), before);
        } else {
            EXPECT_THAT(notifier.texts(), ElementsAre(c.told));
            EXPECT_EQ(rows(site(), table), before);
        }
    }
    EXPECT_THAT(rows(site(), R"(SELECT "KOD", "NEV" FROM "account.dbf" ORDER BY rowid)"),
                ElementsAre("11|Projekt", "011|Iroda"));
    EXPECT_THAT(rows(site(), R"(SELECT "TELSZAM", "NEV" FROM "UGYFEL.DBF" ORDER BY rowid)"),
                ElementsAre("0612345|", "0699|B"));
    EXPECT_EQ(groups.TreeView1->topLevelItem(0)->childCount(), 2) << "the tree as the file gave it";
}

// The city grid writes a row through the table's rule: a number twice is told in the window's
// words.
TEST_F(MasterDataRuleWindows, ACityNumberTwiceIsToldInTheWindowsWords)
{
    klv::Database(data).exec(R"(INSERT INTO "kodnvar.db" VALUES ('0049', 'Berlin'))");
    klv::TVarosDlg cities(settings(), klvtest::granted<klv::rights::InterCity>(), mainForm.get());
    input::showActive(cities);
    cities.insertRow();
    klv::StoreTableModel* m = cities.model();
    m->setData(m->index(1, 0), "0049", Qt::EditRole);
    m->setData(m->index(1, 1), "München", Qt::EditRole);
    EXPECT_FALSE(cities.post());
    EXPECT_THAT(notifier.texts(), ElementsAre("Ez a kód már szerepel: 0049"));
    EXPECT_THAT(rows(data, R"(SELECT * FROM "kodnvar.db")"), ElementsAre("0049|Berlin"));
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it.
TEST_F(MasterDataRuleWindows, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    klv::Database(data).exec(R"(INSERT INTO "DIJCSOP.DB" VALUES (1, 'Mobil', 'M1'), (2, 'Vezetékes', NULL);
        INSERT INTO "szolgn.db" VALUES (1, 'Első'); INSERT INTO "szolg.db" VALUES (1, 'Alap', '12'), (2, 'Kedvező', '34');
        INSERT INTO "szolgx.db" VALUES (1, 1), (1, 2); INSERT INTO "helynev.db" VALUES (1, 'Budapest');
        INSERT INTO "kodok.db" VALUES ('2', 1), ('0036', 1))");
    klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1);
        INSERT INTO "TSZCS.DBF" VALUES ('Partner', 1, NULL), ('Szállító', 2, NULL))");

    klv::TfrmDijCsop groups(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    input::showActive(groups);
    input::clickRow(groups.lbDijCsop, rowOf(groups.lbDijCsop, "Mobil"));
    type(groups.edName, "Vezetékes");
    type(groups.edSAP, "M2");
    klv::testing::saveScreenshot(groups, "chargegroups-listed-name.png");

    klv::TfrmSzolg packages(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                            mainForm.get());
    input::showActive(packages);
    input::clickRow(packages.lbCsomag, rowOf(packages.lbCsomag, "Kedvező"));
    type(packages.edName, "Alap");
    type(packages.edBehiv, "99");
    klv::testing::saveScreenshot(packages, "packages-other-name.png");

    klv::TfrmSzolgN providers(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                              mainForm.get());
    input::showActive(providers);
    type(providers.edName, "   ");
    klv::testing::saveScreenshot(providers, "providers-blank.png");

    klv::TfrmKodMan codes(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    input::showActive(codes);
    input::chooseRow(codes.cbFilter, 3);
    type(codes.edPrefix, "2");
    codes.cbName->setEditText("Győr");
    klv::testing::saveScreenshot(codes, "codes-hidden-code.png");

    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    input::showActive(accounts);
    type(accounts.ed_kod, "22");
    klv::testing::saveScreenshot(accounts, "accountcodes-taken-code.png");

    klv::Tfrmtelcsop categories(settings(), klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    input::showActive(categories);
    input::clickRow(categories.lbNev, rowOf(categories.lbNev, "Szállító"));
    type(categories.ed_nev, "Partner");
    klv::testing::saveScreenshot(categories, "categories-taken-name.png");

    klv::TfrmCoGrpName group(settings(), true, 0, 0, klvtest::granted<klv::rights::CoGroup>(), mainForm.get());
    input::showActive(group);
    type(group.ed_id, "0");
    klv::testing::saveScreenshot(group, "trunkgroup-taken-id.png");
}

// The refusal of an imported file with a code twice as its box shows it over the window, and the
// provider window with another provider's name typed.
TEST_F(MasterDataRuleWindows, DISABLED_ScreenshotImportRefusal)
{
    KLV_SCREENSHOTS_ONLY();
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Telekom'), (2, 'Mobil'))");
    klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('11', 'Projekt', 1), ('22', 'Iroda', 1))");
    klv::TfrmSzolgN providers(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                              mainForm.get());
    input::showActive(providers);
    input::clickRow(providers.lbSzolg, rowOf(providers.lbSzolg, "Mobil"));
    type(providers.edName, "Telekom");
    klv::testing::saveScreenshot(providers, "providers-listed-name.png");
    providers.close();

    const std::string file = tmp.path() + "account.txt";
    ASSERT_TRUE(klv::writeFileAtomic(file, "KOD;NEV\r\n33;Anyagbeszerzés\r\n44;Iroda\r\n33;Vendégszolgálat\r\n"));
    mainForm->tableTransfer().ChooseFile = [&](const std::string&, bool) { return std::optional<std::string>(file); };
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    input::showActive(accounts);
    klv::installMessageWindows();
    notifier.passToWindows(true);
    notifier.queueText(";");
    QTimer::singleShot(300, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            klv::testing::saveScreenshot(*box, "accountcodes-import-code-twice.png");
            box->close();
        }
    });
    accounts.findChild<QAction*>("mnuImport")->trigger();
    klv::testing::saveScreenshot(accounts, "accountcodes-after-refused-import.png");

    // The question of an import: a value its field does not take, named as the window names the
    // field, saying what OK and Cancel do; while it waits another program changes the table, and
    // the import says it wrote nothing.
    ASSERT_TRUE(klv::writeFileAtomic(file, "KOD;NEV;IMPDIJ\r\n33;Anyagbeszerzés;1\r\n44;Iroda;egy\r\n"));
    notifier.queueText(";");
    int box = 0;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !qobject_cast<QMessageBox*>(shown))
            return;
        static const char* const names[] = {"import-value-question.png", "import-table-changed.png"};
        klv::testing::saveScreenshot(*shown, names[std::min(box, 1)]);
        if (box == 0)
            klv::Database(site()).exec(R"(INSERT INTO "account.dbf" VALUES ('55', 'Másik program', 1))");
        ++box;
        QTest::keyClick(shown, Qt::Key_Return);
    });
    boxes.start(300);
    accounts.findChild<QAction*>("mnuImport")->trigger();
    boxes.stop();
    notifier.passToWindows(false);
}

}  // namespace

SHELLTEST_MAIN()
