// The smaller master-data windows on their main paths, as their users work them: providers and
// packages with the clone of a new one and an area dragged onto a package, dialling codes with the
// code file, places, cities, primary areas, a package's codes, charge groups and zone names, the
// holiday calendar, account codes and band discounts; and the main menu commands that open them.
#include "main/tests/masterdata/masterdatawindowtest.h"

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "main/ui/masterdata/accountcodewindow.h"
#include "main/ui/masterdata/areawindow.h"
#include "main/ui/masterdata/banddiscountwindow.h"
#include "main/ui/masterdata/chargegroupwindow.h"
#include "main/ui/masterdata/citywindow.h"
#include "main/ui/masterdata/codewindow.h"
#include "main/ui/masterdata/holidaywindow.h"
#include "main/ui/masterdata/numbercategorywindow.h"
#include "main/ui/masterdata/packageclonedialog.h"
#include "main/ui/masterdata/packagecodewindow.h"
#include "main/ui/masterdata/packagewindow.h"
#include "main/ui/masterdata/placewindow.h"
#include "main/ui/masterdata/providerwindow.h"
#include "main/ui/masterdata/zonenamewindow.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/language.h"
#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/dragdrop.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/rights.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

using MasterDataWindows = mdtest::MasterDataWindowTest;

// A provider is first added to an empty provider list by its name alone. A package is then cloned
// from "Alap" through the dialog that btnAdd opens, and the clone takes copies of Alap's csomag
// and tblDij rows under its own id 2. Last, Alap cannot be deleted while the clone borrows from
// it.
TEST_F(MasterDataWindows, TheFirstProviderAndAClonedPackage)
{
    klv::TfrmSzolgN providers(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                              mainForm.get());
    // Nothing is seeded before this window opens, so the list starts empty and btnNew's state
    // depends only on the typed name.
    EXPECT_EQ(providers.lbSzolg->count(), 0);
    type(providers.edName, "Első szolgáltató");
    ASSERT_TRUE(providers.btnNew->isEnabled()) << "the first provider is added by its name";
    providers.btnNew->click();
    // rows() gives each result row as its fields joined by "|"; the first provider stored gets id
    // 1.
    EXPECT_THAT(rows(data, R"(SELECT * FROM "szolgn.db")"), ElementsAre("1|Első szolgáltató"));

    // Seeds package 1 "Alap" with one csomag row and one tariff row described "Helyi", so the
    // clone has something to copy; both are checked again under the clone's id.
    klv::Database(data).exec(R"(INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL); INSERT INTO "szolgx.db" VALUES (1, 1);
        INSERT INTO "csomag.db" VALUES (10, 1, 10, '1', 1);
        INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "DESR") VALUES (1, 1, '3000-01-01', 'Helyi'))");
    klv::TfrmSzolg packages(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                            mainForm.get());
    // Index 0 is the only provider, so the new package belongs to it.
    packages.cbSzolg->setCurrentIndex(0);
    type(packages.edName, "Új csomag");
    ASSERT_TRUE(packages.btnAdd->isEnabled());
    // The script answers the dialog that btnAdd opens. It checks that the first entry of cbClon is
    // the no-clone choice, then picks "Alap" as the source and confirms.
    shelltest::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* clone = static_cast<klv::TfrmClonCsom*>(d);
        EXPECT_EQ(clone->cbClon->itemText(0), "Nincs klónozás");
        clone->cbClon->setCurrentIndex(clone->cbClon->findText("Alap"));
        clone->btnOk->click();
    });
    packages.btnAdd->click();
    // Exactly one modal dialog was seen, so adding one package asked once for a clone source.
    EXPECT_EQ(modals.seen().size(), 1u);
    EXPECT_THAT(rows(data, R"(SELECT "SZ_AZON", "SZ_NEV" FROM "szolg.db" ORDER BY 1)"),
                ElementsAre("1|Alap", "2|Új csomag"));
    // The seeded row (10, 1, 10, '1', 1) comes back with its second and fifth fields set to the
    // new package's id 2; the other fields are copied as they were.
    EXPECT_THAT(rows(data, R"(SELECT * FROM "csomag.db" WHERE "SP_ID" = 2)"), ElementsAre("10|2|10|1|2"));
    EXPECT_THAT(rows(data, R"(SELECT "DESR" FROM "tblDij.db" WHERE "Szolg_ID" = 2)"), ElementsAre("Helyi"));
    // The providers window opened earlier still shows one entry: adding a package added no
    // provider.
    EXPECT_TRUE(providers.lbSzolg->count() == 1);

    // A package whose tariffs another package borrows stays, and says why.
    packages.lbCsomag->setCurrentItem(packages.lbCsomag->findItems("Alap", Qt::MatchExactly).front());
    // After cloning, the clone's row holds Sp_mod 2, its own id. Setting Sp_mod to 1, Alap's id,
    // makes the clone borrow from Alap.
    klv::Database(data).execute(R"(UPDATE "csomag.db" SET "Sp_mod" = 1 WHERE "SP_ID" = 2)");
    // The queued Yes answers the delete question. The second text is the refusal, which ends with
    // the borrowing package's name.
    notifier.queueButton(klv::MsgButton::Yes);
    packages.btnDel->click();
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_THAT(notifier.texts()[1], ::testing::EndsWith("Új csomag"));
    // Both packages are still stored, so the Yes did not lead to a delete.
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "szolg.db")"), ElementsAre("2"));
}

// An area dragged from the area list onto another package moves to that package's provider; a
// drop beside the packages or an area of another window's list is not taken.
TEST_F(MasterDataWindows, AnAreaDraggedOntoAPackage)
{
    // Two providers each get one package, and two places are added. The Primer.db table is built
    // from its layout, and then both area codes go under package 1: '96' for place 1 (Győr) and
    // '89' for place 2 (Pápa).
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Egyik'), (2, 'Másik');
        INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL), (2, 'Kedvezményes', NULL);
        INSERT INTO "szolgx.db" VALUES (1, 1), (2, 2);
        INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa');)"
                             + klv::layouts::createTableSql("Primer.db", klv::layouts::kPrimer)
                             + R"(; INSERT INTO "Primer.db" VALUES ('96', 1, 1), ('89', 2, 1))");
    // Clicks the named package row so the window shows that package's areas, then returns lbKorz's
    // texts in list order. If no such package is found, a failure is recorded and the list is read
    // as it stands.
    const auto areasOf = [this](klv::TfrmSzolg& w, const QString& package) {
        QListWidgetItem* item = w.lbCsomag->findItems(package, Qt::MatchExactly).value(0);
        EXPECT_NE(item, nullptr) << package.toStdString();
        if (item)
            QTest::mouseClick(w.lbCsomag->viewport(), Qt::LeftButton, {}, w.lbCsomag->visualItemRect(item).center());
        std::vector<std::string> out;
        for (int i = 0; i < w.lbKorz->count(); ++i)
            out.push_back(w.lbKorz->item(i)->text().toStdString());
        return out;
    };
    // Selects the area row first so that the drag carries that row. The returned drag data is kept
    // and dropped later, possibly after its source window has closed.
    const auto dragArea = [](klv::TfrmSzolg& w, int row) {
        QTest::mouseClick(w.lbKorz->viewport(), Qt::LeftButton, {},
                          w.lbKorz->visualItemRect(w.lbKorz->item(row)).center());
        return input::dragData(w.lbKorz);
    };
    klv::TfrmSzolg w(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(), mainForm.get());
    // The window must be shown and active, because the clicks and drags below go to widgets on
    // screen.
    input::showActive(w);
    ASSERT_THAT(areasOf(w, "Alap"), ElementsAre("Győr", "Pápa"));
    // The drop point is the centre of the Kedvezményes row, taken once and used for both drops
    // onto w.
    const QPoint onSecond =
        w.lbCsomag->visualItemRect(w.lbCsomag->findItems("Kedvezményes", Qt::MatchExactly)[0]).center();

    const auto papa = dragArea(w, 1);
    // A point 4 pixels above the bottom of the viewport lies below the two package rows, where no
    // item is.
    const QPoint belowPackages(10, w.lbCsomag->viewport()->height() - 4);
    // A drop beside the packages leaves everything in place, so the same drag data can still be
    // dropped onto a package.
    EXPECT_FALSE(input::dragAndDrop(w.lbCsomag->viewport(), *papa, belowPackages).moved)
        << "an area goes onto a package";
    EXPECT_TRUE(input::dragAndDrop(w.lbCsomag->viewport(), *papa, onSecond).dropped);
    // Area 89 now belongs to package 2 and area 96 stays with package 1. ORDER BY 1 sorts Prk as
    // text, so '89' comes before '96'.
    EXPECT_THAT(rows(data, R"(SELECT "Prk", "Szolg_id" FROM "Primer.db" ORDER BY 1)"), ElementsAre("89|2", "96|1"));
    // The drop also makes the target package the current row.
    EXPECT_EQ(w.lbCsomag->currentItem()->text(), "Kedvezményes");
    EXPECT_THAT(areasOf(w, "Kedvezményes"), ElementsAre("Pápa"));

    // An area dragged from another window's list is not taken.
    klv::TfrmSzolg other(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                         mainForm.get());
    input::showActive(other);
    // The second window reads the table after the move, so Alap holds only Győr.
    ASSERT_THAT(areasOf(other, "Alap"), ElementsAre("Győr"));
    const auto foreign = dragArea(other, 0);
    // The other window is closed before the drop, but the data still names its list as the source.
    other.close();
    input::showActive(w);
    // w refuses the drag as soon as it enters, so nothing reaches a drop. The area table stays as
    // it was and no message is raised.
    EXPECT_FALSE(input::dragAndDrop(w.lbCsomag->viewport(), *foreign, onSecond).entered);
    EXPECT_THAT(rows(data, R"(SELECT "Prk", "Szolg_id" FROM "Primer.db" ORDER BY 1)"), ElementsAre("89|2", "96|1"));
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
}

// Two codes are added through the codes window, each creating its place. The codes are filtered,
// exported to a file, and a file with a repeated row is refused as a whole. The places window then
// keeps a place that is in use and removes one that is not.
TEST_F(MasterDataWindows, CodesPlacesAndTheCodeFile)
{
    klv::TfrmKodMan codes(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    codes.show();
    // Neither place exists yet. The place ids seen in the export, Győr 1 and Ausztria 2, show that
    // each place is created when its code is stored.
    type(codes.edPrefix, "0696");
    codes.cbName->setEditText("Győr");
    ASSERT_TRUE(codes.btnNew->isEnabled());
    codes.btnNew->click();
    type(codes.edPrefix, "0036");
    codes.cbName->setEditText("Ausztria");
    codes.btnNew->click();
    ASSERT_EQ(codes.lbPrefix->topLevelItemCount(), 2);
    // Filter entry 3 leaves only the 0036 code, whose place name is in column 1.
    input::chooseRow(codes.cbFilter, 3);
    ASSERT_EQ(codes.lbPrefix->topLevelItemCount(), 1);
    EXPECT_EQ(codes.lbPrefix->topLevelItem(0)->text(1), "Ausztria");

    const std::string file = tmp.path() + "kodok.csv";
    // ChooseFile is replaced so that no file dialog opens. Export and import both get the same
    // temporary path, whatever the bool argument says.
    codes.ChooseFile = [&](bool) { return std::optional<std::string>(file); };
    codes.findChild<QAction*>("mnuExport")->trigger();
    // The export has a KOD;HELY;HELY_ID header, CRLF line ends and rows sorted by code, so 0036
    // comes before 0696.
    EXPECT_EQ(klv::readFileBytes(file).bytes, "KOD;HELY;HELY_ID\r\n0036;Ausztria;2\r\n0696;Győr;1\r\n");
    // The same row twice in the file makes the import meet a repeated code.
    ASSERT_TRUE(klv::writeFileAtomic(file, "KOD;HELY;HELY_ID\r\n0696;Győr;1\r\n0696;Győr;1\r\n"));
    codes.findChild<QAction*>("mnuImport")->trigger();
    // Exactly one message so far: the import error, with its detail after the fixed opening.
    ASSERT_EQ(notifier.texts().size(), 1u);
    EXPECT_THAT(notifier.texts()[0], ::testing::StartsWith("Error while importing. Message:"));
    // The refused import leaves the two stored codes.
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "kodok.db")"), ElementsAre("2")) << "the codes as they were";

    klv::TfrmHelynev places(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    places.lbHelynev->setCurrentItem(places.lbHelynev->findItems("Győr", Qt::MatchExactly).front());
    // Code 0696 still points at Győr, so the delete is refused with this message.
    places.btnDel->click();
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_EQ(notifier.texts()[1], "A helységnév használatban van. Nem törölhető !");
    type(places.edName, "Pápa");
    places.btnNew->click();
    // Pápa gets id 3, after Győr 1 and Ausztria 2.
    EXPECT_THAT(rows(data, R"(SELECT "Hely_ID" FROM "helynev.db" WHERE "Hely" = 'Pápa')"), ElementsAre("3"));
    // No row is picked before this delete. The place just added is the one removed, and since no
    // code uses it, it goes.
    places.btnDel->click();
    EXPECT_TRUE(rows(data, R"(SELECT * FROM "helynev.db" WHERE "Hely" = 'Pápa')").empty());
}

// A key or name of blanks is none: the button that would store it stays off. A name is stored
// without the blanks around it, and a place name with ";" is refused.
TEST_F(MasterDataWindows, BlankKeysAndNamesAreNotStored)
{
    // One window of each kind with a key or name edit is opened at once. Each case shows that
    // typing "x" turns the store button on and three blanks turn it off again.
    klv::TfrmHelynev places(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    klv::TfrmDijCsop groups(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    klv::TfrmTZones zones(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    klv::TfrmKodMan codes(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    klv::TfrmKorzetek areas(settings(), klvtest::granted<klv::rights::Primer>(), mainForm.get());
    klv::TFrmDiscnt discounts(settings(), klvtest::granted<klv::rights::DisCount>(), mainForm.get());
    klv::Tfrmtelcsop categories(settings(), klvtest::granted<klv::rights::Numbers>(), mainForm.get());
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    // All eight are shown, and events are processed so that each window's buttons settle before
    // they are checked.
    for (QDialog* d :
         std::initializer_list<QDialog*>{&places, &groups, &zones, &codes, &areas, &discounts, &categories, &accounts})
        d->show();
    QApplication::processEvents();
    // A zone row is picked so btnMod has a zone to rename. The account name and multiplier are
    // filled so that only the code decides btnNew.
    zones.lbTZones->setCurrentRow(2);
    type(accounts.ed_nev, "Projekt");
    type(accounts.ed_dij, "1");
    EXPECT_FALSE(places.btnNew->isEnabled()) << "nothing typed yet";

    const struct {
        const char* what;
        QLineEdit* edit;
        QPushButton* store;
    } cases[] = {
        {"a place name", places.edName, places.btnNew},
        {"a charge group", groups.edName, groups.btnAdd},
        {"a zone name", zones.edName, zones.btnMod},
        {"a dialling code", codes.edPrefix, codes.btnNew},
        {"an area code", areas.edKod, areas.btnNew},
        {"a band discount", discounts.edName, discounts.btnAdd},
        {"a number category", categories.ed_nev, categories.btn_New},
        {"an account code", accounts.ed_kod, accounts.btnNew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // "x" then "   ": after trimming the blanks nothing is left, so the button goes off.
        type(c.edit, "x");
        EXPECT_TRUE(c.store->isEnabled());
        type(c.edit, "   ");
        EXPECT_FALSE(c.store->isEnabled());
    }

    // "  Pápa " is stored as "Pápa" and " Mobil " as "Mobil". The "ID" > 0 filter skips the row
    // with id 0 that the charge group table starts with.
    type(places.edName, "  Pápa ");
    places.btnNew->click();
    type(groups.edName, " Mobil ");
    groups.btnAdd->click();
    EXPECT_THAT(rows(data, R"(SELECT "Hely" FROM "helynev.db")"), ElementsAre("Pápa"));
    EXPECT_THAT(rows(data, R"(SELECT "Nev" FROM "DIJCSOP.DB" WHERE "ID" > 0)"), ElementsAre("Mobil"));
    // A ";" in a place name stops the store. The table keeps only Pápa, and the one message names
    // the whole refused text.
    type(places.edName, "Győr;Moson");
    places.btnNew->click();
    EXPECT_THAT(rows(data, R"(SELECT "Hely" FROM "helynev.db")"), ElementsAre("Pápa"));
    EXPECT_THAT(notifier.texts(), ElementsAre("A helységnév nem tartalmazhat pontosvesszőt: Győr;Moson"));
}

// Cities are typed straight into the grid, one row posted at a time. A repeated code is refused.
// Ordering by name and by code swaps the two rows, and ordering by name first makes a dropped
// "Varos" index again.
TEST_F(MasterDataWindows, CitiesInsertedInTheGridAndOrderedByName)
{
    klv::TVarosDlg cities(settings(), klvtest::granted<klv::rights::InterCity>(), mainForm.get());
    cities.show();
    QApplication::processEvents();
    for (const auto& [code, city] : {std::pair{"0049", "Berlin"}, std::pair{"0043", "Wien"}}) {
        cities.insertRow();
        klv::StoreTableModel* m = cities.model();
        // insertRow adds the new row last. Column 0 takes the code and column 1 the name.
        m->setData(m->index(m->rowCount() - 1, 0), code, Qt::EditRole);
        m->setData(m->index(m->rowCount() - 1, 1), city, Qt::EditRole);
        ASSERT_TRUE(cities.post());
    }
    cities.insertRow();
    // Row 2 is the third row, the one just inserted; it gets only a code that is already stored.
    cities.model()->setData(cities.model()->index(2, 0), "0049", Qt::EditRole);
    EXPECT_FALSE(cities.post()) << "the key refuses a code twice";
    // cancel drops the refused row, so the orderings below see only Berlin and Wien.
    cities.model()->cancel();
    // The "Varos" index is dropped before mnuNev is triggered, so ordering by name has to make it
    // again.
    klv::Database(data).dropIndex("kodnvar.db", "Varos");
    cities.mnuNev->trigger();
    EXPECT_TRUE(cities.mnuNev->isChecked());
    // By name Berlin comes first; by code, 0043 (Wien) comes before 0049.
    EXPECT_EQ(cities.model()->displayText(0, 1), "Berlin");
    EXPECT_TRUE(klv::Database(data).indexExists("kodnvar.db", "Varos")) << "a lost index is made again";
    cities.mnuKod->trigger();
    EXPECT_EQ(cities.model()->displayText(0, 1), "Wien");
}

// A package with one tariff, two places and two codes are seeded. An area code is added once, then
// a package code is added, listed, clicked and deleted.
TEST_F(MasterDataWindows, AreasAndThePackageCodes)
{
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Szolgáltató');
        INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL); INSERT INTO "szolgx.db" VALUES (1, 1);
        INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa');
        INSERT INTO "kodok.db" VALUES ('0696', 1), ('0689', 2);
        INSERT INTO "tblDij.db" ("Szolg_ID", "Pr_ID", "VALID", "DESR") VALUES (1, 1, '3000-01-01', 'Távolsági'))");
    CHKDB_PRIMER(data.c_str());  // as the window's menu command makes its table
    klv::TfrmKorzetek areas(settings(), klvtest::granted<klv::rights::Primer>(), mainForm.get());
    // Area 96 is added for Győr under the first package in cbSzolg.
    type(areas.edKod, "96");
    areas.cbHely->setCurrentIndex(areas.cbHely->findText("Győr"));
    areas.cbSzolg->setCurrentIndex(0);
    areas.btnNew->click();
    // Typing the stored code again leaves New off.
    type(areas.edKod, "96");
    EXPECT_FALSE(areas.btnNew->isEnabled()) << "a code typed twice is not added twice";
    // The stored row is code 96, place id 1, package 1.
    EXPECT_THAT(rows(data, R"(SELECT * FROM "Primer.db")"), ElementsAre("96|1|1"));

    // SysDefSzolg is set to 1 before the codes window is built.
    settings().SysDefSzolg = 1;
    klv::TfrmKodok codes(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::TavKod>(),
                         mainForm.get());
    // No csomag rows exist yet, so the list is empty.
    EXPECT_EQ(codes.lbKodok->topLevelItemCount(), 0);
    codes.cbNev1->setEditText("Győr");
    // The cbPrKod text joins the package name and the tariff's DESR with " -> ", matching the
    // seeded Alap and Távolsági.
    codes.cbPrKod->setEditText("Alap -> Távolsági");
    ASSERT_TRUE(codes.btnNew->isEnabled());
    codes.btnNew->click();
    ASSERT_EQ(codes.lbKodok->topLevelItemCount(), 1);
    EXPECT_EQ(codes.lbKodok->topLevelItem(0)->text(3), "Távolsági");
    // The new code is stored as one csomag row of all ones, built from the ids of the only seeded
    // records.
    EXPECT_THAT(rows(data, R"(SELECT * FROM "csomag.db")"), ElementsAre("1|1|1|1|1"));
    codes.lbKodok->setCurrentItem(codes.lbKodok->topLevelItem(0));
    // setCurrentItem does not emit itemClicked, so the signal is emitted by hand to run the
    // window's click handling.
    emit codes.lbKodok->itemClicked(codes.lbKodok->topLevelItem(0), 0);
    EXPECT_FALSE(codes.btnEdit->isEnabled()) << "its tariff is listed";
    // The listed row is current, so btnDel removes its csomag row.
    codes.btnDel->click();
    EXPECT_TRUE(rows(data, R"(SELECT * FROM "csomag.db")").empty());
}

// The charge group table starts with one row, id 0, named "-------" with an empty SAP field. A
// listed name is refused, and the zone names are renamed by row.
TEST_F(MasterDataWindows, ChargeGroupsAndZoneNames)
{
    klv::TfrmDijCsop groups(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    groups.show();
    ASSERT_EQ(groups.lbDijCsop->count(), 1);
    type(groups.edName, "-------");
    // The typed name matches the listed row, so Add stays off.
    EXPECT_FALSE(groups.btnAdd->isEnabled()) << "a listed name";
    type(groups.edName, "Mobil");
    groups.edSAP->setText("M1");
    groups.btnAdd->click();
    // Mobil gets id 1 and keeps its SAP field "M1". The id 0 row is unchanged.
    EXPECT_THAT(rows(data, R"(SELECT * FROM "DIJCSOP.DB" ORDER BY "ID")"), ElementsAre("0|-------|", "1|Mobil|M1"));

    klv::TfrmTZones zones(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    zones.show();
    // Ten zone names are already listed. Picking row 2 fills edID with "2", so row and ID agree
    // here.
    ASSERT_EQ(zones.lbTZones->count(), 10);
    zones.lbTZones->setCurrentRow(2);
    EXPECT_EQ(zones.edID->text(), "2");
    type(zones.edName, "Csúcs");
    zones.btnMod->click();
    // The ID is compared as the text '2', the same value edID showed.
    EXPECT_THAT(rows(data, R"(SELECT "Nev" FROM "tblZName.DB" WHERE "ID" = '2')"), ElementsAre("Csúcs"));
}

// The clock is fixed at 10 May 2024, so the window opens on 2024. Grid rows are days and columns
// are months: red marks a holiday, and black marks a day the month does not have.
TEST_F(MasterDataWindows, HolidaysWrittenAsAYearIsOpenedAndToggledByDoubleClick)
{
    klv::Clock::setNow(klv::DateTime{klv::Date{2024, 5, 10}, {}});
    klv::TUnnepForm w(settings(), klvtest::granted<klv::rights::Holiday>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.YearEdit->value(), 2024);
    // Row 1, column 5 is 1 May. Row 30, column 2 would be 30 February, so it is black.
    EXPECT_EQ(w.StringGrid1->item(1, 5)->background().color(), QColor(Qt::red)) << "1 May";
    EXPECT_EQ(w.StringGrid1->item(30, 2)->background().color(), QColor(Qt::black)) << "30 February";
    // Counts the tblHld rows whose Hld starts with the year followed by "-".
    const auto holidays = [this](int year) {
        return one(data, R"(SELECT COUNT(*) FROM "tblHld.db" WHERE "Hld" LIKE ')" + std::to_string(year) + "-%'");
    };
    // Opening 2024 wrote its default set of 111 rows. Retyping the year as 2026 writes that year's
    // set of 109.
    EXPECT_EQ(holidays(2024), "111") << "the year opened got its default set";
    input::retype(w.YearEdit->findChild<QLineEdit*>(), "2026");
    EXPECT_EQ(holidays(2026), "109");

    input::doubleClickCell(w.StringGrid1, w.StringGrid1->model()->index(2, 1));  // 2 January 2026, a Friday
    // The double-click turns the cell red and adds one row: 109 becomes 110.
    EXPECT_EQ(w.StringGrid1->item(2, 1)->background().color(), QColor(Qt::red));
    EXPECT_EQ(holidays(2026), "110");
    // Row 29, column 2 is a day 2026 does not have, so the double-click adds nothing.
    input::doubleClickCell(w.StringGrid1, w.StringGrid1->model()->index(29, 2));  // no 29 February in 2026
    EXPECT_EQ(holidays(2026), "110");
}

// The months are named in the program's language, each name whole in its column.
TEST_F(MasterDataWindows, HolidayMonthsInTheLanguageAndWhole)
{
    // For each language, column 9's header must be that language's September. Every month column
    // must be wider than its header text measured in the grid's font.
    for (const auto& [language, september] :
         {std::pair{klv::kHungarian, "Szeptember"}, std::pair{klv::kEnglish, "September"}}) {
        // The language is set before the window is built, and the header is read straight after
        // construction.
        klv::setUiLanguage(language);
        klv::TUnnepForm w(settings(), klvtest::granted<klv::rights::Holiday>(), mainForm.get());
        EXPECT_EQ(w.StringGrid1->item(0, 9)->text().toStdString(), september);
        for (int month = 1; month <= 12; ++month) {
            const QString name = w.StringGrid1->item(0, month)->text();
            EXPECT_GT(w.StringGrid1->columnWidth(month), w.StringGrid1->fontMetrics().horizontalAdvance(name))
                << name.toStdString();
        }
    }
    // Hungarian is set back so the test does not leave the language on English.
    klv::setUiLanguage(klv::kHungarian);
}

// A code is stored with a multiplier written with a decimal comma. Its multiplier is then changed,
// a non-number is refused, a name is found by its lower-case start, and closing the window leaves
// a log line.
TEST_F(MasterDataWindows, AccountCodesAndTheirLogLine)
{
    klv::TAccParamSet w(settings(), mainForm->session(), mainForm->tableTransfer(),
                        klvtest::granted<klv::rights::Account>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    type(w.ed_nev, "Projekt");
    type(w.ed_kod, "11");
    type(w.ed_dij, "1,5");
    ASSERT_TRUE(w.btnNew->isEnabled());
    w.btnNew->click();
    type(w.ed_kod, "11");
    // Code 11 is now stored, so New is off for it. Changing the multiplier turns Mod on.
    EXPECT_FALSE(w.btnNew->isEnabled()) << "an existing code";
    type(w.ed_dij, "2");
    ASSERT_TRUE(w.btnMod->isEnabled());
    w.btnMod->click();
    // The row is stored in the site database's account.dbf as code, name and multiplier 2.
    EXPECT_THAT(rows(site(), R"(SELECT * FROM "account.dbf")"), ElementsAre("11|Projekt|2"));
    // "sok" is not a number, so Mod stores nothing and the one message names the text.
    type(w.ed_dij, "sok");
    w.btnMod->click();
    EXPECT_THAT(notifier.texts(), ElementsAre("Nem szám: sok"));
    // "proj" finds "Projekt" in NEV even though the case differs.
    EXPECT_TRUE(w.find("NEV", "proj"));
    w.close();
    // The newest log row, by rowid, is the one written when the window closed.
    EXPECT_EQ(one(data, R"(SELECT "EVT" FROM "log.db" ORDER BY rowid DESC LIMIT 1)"), "Témakód módosítás");
}

// An account code an older site holds with a blank after it, beside the same code without: its
// row is changed and deleted where it is shown, its code kept as it stands, the other row left.
TEST_F(MasterDataWindows, AnOlderSitesNamedAccountCodeIsChangedAndDeletedInItsRow)
{
    // Two rows share the code 1001, one with a trailing blank, and both are written through
    // execAsOlderSite.
    klv::testing::execAsOlderSite(site(), "account.dbf",
                                  R"(INSERT INTO "account.dbf" VALUES ('1001 ', 'Régi', 1), ('1001', 'Új', 1))");
    klv::TAccParamSet w(settings(), mainForm->session(), mainForm->tableTransfer(),
                        klvtest::granted<klv::rights::Account>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    auto* model = w.DBGrid1->model();
    // Makes current the row whose column 0 text equals the name. If more than one row matches, the
    // last one wins.
    const auto select = [&](const std::string& name) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString().toStdString() == name)
                w.DBGrid1->setCurrentIndex(model->index(r, 0));
    };
    select("Régi");
    type(w.ed_nev, "Régi javítva");
    ASSERT_TRUE(w.btnMod->isEnabled());
    w.btnMod->click();
    EXPECT_THAT(notifier.texts(), ::testing::IsEmpty());
    // Only the row with the trailing blank changed, its code kept exactly. No message was raised.
    EXPECT_THAT(rows(site(), R"(SELECT * FROM "account.dbf" ORDER BY rowid)"),
                ElementsAre("1001 |Régi javítva|1", "1001|Új|1"));

    select("Régi javítva");
    // The queued Ok answers the delete question.
    notifier.queueButton(klv::MsgButton::Ok);
    ASSERT_TRUE(w.btnDel->isEnabled());
    w.btnDel->click();
    // Only the chosen row is gone; "1001|Új|1" is left.
    EXPECT_THAT(rows(site(), R"(SELECT * FROM "account.dbf" ORDER BY rowid)"), ElementsAre("1001|Új|1"));
}

// Names of 30 characters shown whole, the multiplier of one digit no wider than its caption needs.
TEST_F(MasterDataWindows, AccountCodesShowTheirNamesWhole)
{
    // Both names are 30 characters long, the length the grid must show in full.
    klv::Database(site()).execute(R"(INSERT INTO "account.dbf" (KOD, NEV, IMPDIJ) VALUES
        ('101', 'Anyagbeszerzési osztályvezetés', 1), ('102', 'Vendégszolgálat és recepciósok', 2))");
    klv::TAccParamSet w(settings(), mainForm->session(), mainForm->tableTransfer(),
                        klvtest::granted<klv::rights::Account>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    // cutCells and cutCaptions list clipped texts. Empty lists mean every cell and caption fits.
    EXPECT_EQ(input::cutCells(*w.DBGrid1), std::vector<std::string>{});
    EXPECT_EQ(input::cutCaptions(*w.DBGrid1->horizontalHeader()), std::vector<std::string>{});
    const QHeaderView& header = *w.DBGrid1->horizontalHeader();
    // needed is the widest of column 2's header hint and each row's hint. The section must not be
    // wider than that.
    int needed = header.sectionSizeHint(2);
    for (int row = 0; row < w.DBGrid1->model()->rowCount(); ++row)
        needed = std::max(needed, w.DBGrid1->sizeHintForIndex(w.DBGrid1->model()->index(row, 2)).width());
    EXPECT_LE(header.sectionSize(2), needed) << "Díjszorzó stretched";
}

TEST_F(MasterDataWindows, BandDiscountsByNameAndPackage)
{
    // Package 3 "Üzleti" is the only package, so cbCsom index 0 picks it.
    klv::Database(data).execute(R"(INSERT INTO "szolg.db" VALUES (3, 'Üzleti', NULL))");
    klv::TFrmDiscnt w(settings(), klvtest::granted<klv::rights::DisCount>(), mainForm.get());
    w.show();
    QApplication::processEvents();
    type(w.edName, "Sáv");
    w.edSTART->setText("1000");
    w.edSRNG->setText("100");
    w.edNEXT->setText("0");
    w.edNRNG->setText("0");
    // No package is chosen yet, so Add stores nothing and asks for one.
    w.btnAdd->click();
    EXPECT_THAT(notifier.texts(), ElementsAre("Válasszon csomagot !"));
    w.cbCsom->setCurrentIndex(0);
    w.btnAdd->click();
    // Stored as name, package id 3, then the four range fields in the order they were typed: 1000,
    // 100, 0, 0.
    EXPECT_THAT(rows(site(), R"(SELECT * FROM "discnt.dbf")"), ElementsAre("Sáv|3|1000|100|0|0"));
    // The grid shows the package name, not its id 3.
    EXPECT_EQ(w.model()->displayText(0, 1), "Üzleti");
    type(w.edSTART, "2000");
    ASSERT_TRUE(w.btnMod->isEnabled());
    // The start is changed to 2000 but not stored. The Yes answers the question asked on closing,
    // and the change is saved.
    notifier.queueButton(klv::MsgButton::Yes);
    w.close();
    EXPECT_THAT(rows(site(), R"(SELECT "StartRng" FROM "discnt.dbf")"), ElementsAre("2000")) << "saved on closing";
}

TEST_F(MasterDataWindows, TheMenuCommandsOpenTheirWindows)
{
    // Each pair is an action's object name and the object name of the modal window its trigger
    // must open.
    const std::pair<const char*, const char*> commands[] = {
        {"mnuDij", "frmDijak"},        {"mnuSzolg", "frmSzolgN"},    {"mnuInterCity", "VarosDlg"},
        {"mnuTavKod", "frmKodok"},     {"mnuPrimer", "frmKorzetek"}, {"mnuCoGroup", "frmCoGroup"},
        {"mnuAccount", "AccParamSet"}, {"mnuHoliday", "UnnepForm"},  {"mnuNumbers", "UgyfelParamSet"},
        {"mnuDisCount", "FrmDiscnt"},
    };
    for (const auto& [command, window] : commands) {
        QAction* a = mainForm->action(command);
        // A missing action would make a null a, so the check stops on it before trigger.
        ASSERT_TRUE(a && a->isEnabled()) << command;
        shelltest::ModalScript modals;
        a->trigger();
        // Each trigger opened exactly one modal, the named window.
        EXPECT_THAT(modals.seen(), ElementsAre(window)) << command;
    }
    // The text after << is built only when the check fails, that is when texts is not empty, so
    // front() has an element.
    EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
}

// Pictures for a person to look at, not a test: scripts/screenshots.sh runs it.
// A name taken from the list by a click is a listed name, as if typed: New and Add are off for
// it, so no second place or charge group of that name can be stored.
TEST_F(MasterDataWindows, AListedNameClickedIsNotStoredAgain)
{
    // Seeds two places and one charge group, so each window lists the name its case clicks.
    klv::Database(data).exec(R"(INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa');
        INSERT INTO "DIJCSOP.DB" VALUES (1, 'Mobil', NULL))");
    klv::TfrmHelynev places(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    klv::TfrmDijCsop groups(settings(), klvtest::granted<klv::rights::Dij>(), mainForm.get());
    for (QDialog* d : std::initializer_list<QDialog*>{&places, &groups})
        input::showActive(*d);
    const struct {
        const char* what;
        QListWidget* list;
        QLineEdit* name;
        QPushButton* add;
        QPushButton* modify;
        const char* listed;
    } cases[] = {
        {"places", places.lbHelynev, places.edName, places.btnNew, places.btnEdit, "Győr"},
        {"charge groups", groups.lbDijCsop, groups.edName, groups.btnAdd, groups.btnMod, "Mobil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's window is made active before its list is clicked.
        input::showActive(*c.list->window());
        // An unlisted name turns Add on, so the later off state comes from the click.
        type(c.name, "Sopron");
        ASSERT_TRUE(c.add->isEnabled());
        QListWidgetItem* item = c.list->findItems(c.listed, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        // The click copies the listed name into the edit. With the name listed, Add and Modify
        // both go off.
        QTest::mouseClick(c.list->viewport(), Qt::LeftButton, {}, c.list->visualItemRect(item).center());
        EXPECT_EQ(c.name->text(), c.listed);
        EXPECT_FALSE(c.add->isEnabled());
        EXPECT_FALSE(c.modify->isEnabled());
    }
    // Each name is still stored once.
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "helynev.db" WHERE "Hely" = 'Győr')"), ElementsAre("1"));
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "DIJCSOP.DB" WHERE "Nev" = 'Mobil')"), ElementsAre("1"));
}

// A code needs a place with a name; once stored it is listed, so New is off for it. Names are
// limited to what the place table holds.
TEST_F(MasterDataWindows, ACodeIsStoredOnceWithANamedPlace)
{
    klv::TfrmKodMan codes(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    input::showActive(codes);
    // A code with no place name: New is on, but the click gives "Üres helységnév !" and stores
    // neither a place nor a code.
    type(codes.edPrefix, "0699");
    ASSERT_TRUE(codes.btnNew->isEnabled());
    codes.btnNew->click();
    EXPECT_THAT(notifier.texts(), ElementsAre("Üres helységnév !"));
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "helynev.db")"), ElementsAre("0"));
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "kodok.db")"), ElementsAre("0"));

    // Győr is created as place 1 and code 0699 points at it.
    codes.cbName->setEditText("Győr");
    codes.btnNew->click();
    EXPECT_THAT(rows(data, R"(SELECT "KOD", "Hely_ID" FROM "kodok.db")"), ElementsAre("0699|1"));
    EXPECT_FALSE(codes.btnNew->isEnabled()) << "the code is listed now";
    EXPECT_TRUE(codes.btnModify->isEnabled());
    // Storing with a name raised no second message.
    EXPECT_EQ(notifier.texts().size(), 1u);

    // 34 characters typed: the edits keep the 30 the place table holds, and the code's 16.
    const QString longName = "Győr-Moson-Sopron vármegye székhel";
    klv::TfrmHelynev places(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    input::showActive(places);
    // The first 30 characters are typed, then the last four are sent as key clicks. The edit's
    // limit of 30 drops them.
    type(places.edName, longName.left(30));
    QTest::keyClicks(places.edName, longName.mid(30));
    EXPECT_EQ(places.edName->text(), longName.left(30));
    input::showActive(codes);
    // The codes window's name edit has the same limit of 30, and the code edit takes 16.
    EXPECT_EQ(codes.cbName->lineEdit()->maxLength(), 30);
    EXPECT_EQ(codes.edPrefix->maxLength(), 16);
}

// A city row needs its number, and a name longer than the column is refused in the grid, not
// cut on storing.
TEST_F(MasterDataWindows, ACityRowNeedsItsNumberAndANameThatFits)
{
    // Cities are typed into an empty grid. A missing or blank code stops the post, a name longer
    // than 16 is refused when set, and an untouched new row is dropped.
    klv::TVarosDlg cities(settings(), klvtest::granted<klv::rights::InterCity>(), mainForm.get());
    cities.show();
    QApplication::processEvents();
    klv::StoreTableModel* m = cities.model();
    cities.insertRow();
    // Only the name is set, so the post fails with "Üres kód !".
    m->setData(m->index(0, 1), "Berlin", Qt::EditRole);
    EXPECT_FALSE(cities.post());
    EXPECT_THAT(notifier.texts(), ElementsAre("Üres kód !"));
    // Three blanks as the code are refused the same way.
    m->setData(m->index(0, 0), "   ", Qt::EditRole);
    EXPECT_FALSE(cities.post()) << "blanks are no number";
    // "Berlin-Brandenburg" is 18 characters, over the column's 16. setData refuses it and Berlin
    // stays the name.
    EXPECT_FALSE(m->setData(m->index(0, 1), "Berlin-Brandenburg", Qt::EditRole));
    EXPECT_EQ(notifier.texts().back(), "'Berlin-Brandenburg' hosszabb a mező 16 karakterénél");
    // With code 0049 the row posts and keeps the name Berlin.
    m->setData(m->index(0, 0), "0049", Qt::EditRole);
    ASSERT_TRUE(cities.post());
    EXPECT_THAT(rows(data, R"(SELECT * FROM "kodnvar.db")"), ElementsAre("0049|Berlin"));
    // A row nothing was typed into is dropped on leaving it, not stored empty.
    cities.insertRow();
    // The empty row posts without error but adds nothing, so the count stays at 1.
    EXPECT_TRUE(cities.post());
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "kodnvar.db")"), ElementsAre("1"));
}

// The question before a package is deleted names the trunk groups that price with it.
TEST_F(MasterDataWindows, DeletingAPackageNamesTheTrunkGroupsThatUseIt)
{
    // One provider gets two packages. Deleting Régi lists the trunk groups that price with it;
    // deleting Alap, which none use, gets the plain question.
    klv::Database(data).exec(R"(INSERT INTO "szolgn.db" VALUES (1, 'Szolgáltató');
        INSERT INTO "szolg.db" VALUES (1, 'Alap', NULL), (2, 'Régi', NULL);
        INSERT INTO "szolgx.db" VALUES (1, 1), (1, 2))");
    // The groups are cleared and replaced. Root 0 "Helyi" prices with package 1; its children 3
    // "Kilépő" and 4 "Mobil" price with package 2, Régi.
    klv::Database(site()).exec(R"(DELETE FROM "cogrp.db";
        INSERT INTO "cogrp.db" ("id", "parent", "name", "id_szolg") VALUES (0, -1, 'Helyi', 1), (3, 0, 'Kilépő', 2),
            (4, 0, 'Mobil', 2))");
    klv::TfrmSzolg packages(settings(), mainForm->session().rights(), klvtest::granted<klv::rights::Szolg>(),
                            mainForm.get());
    input::showActive(packages);
    packages.lbCsomag->setCurrentItem(packages.lbCsomag->findItems("Régi", Qt::MatchExactly).front());
    // No answers the question, so nothing is deleted.
    notifier.queueButton(klv::MsgButton::No);
    packages.btnDel->click();
    ASSERT_EQ(notifier.texts().size(), 1u);
    // Each group that uses Régi is shown as its parent's name, ": " and its own name, one per
    // \r-separated line. The root itself uses package 1 and appears only as a parent.
    EXPECT_THAT(notifier.texts()[0],
                ::testing::EndsWith("törlése után a hívásaik árazatlanok maradnak:\rHelyi: "
                                    "Kilépő\rHelyi: Mobil"));
    EXPECT_THAT(rows(data, R"(SELECT COUNT(*) FROM "szolg.db")"), ElementsAre("2"));
    // A package no trunk group uses: the question as it was.
    packages.lbCsomag->setCurrentItem(packages.lbCsomag->findItems("Alap", Qt::MatchExactly).front());
    // Every group now prices with package 2, so none uses Alap.
    klv::Database(site()).execute(R"(UPDATE "cogrp.db" SET "id_szolg" = 2)");
    notifier.queueButton(klv::MsgButton::No);
    packages.btnDel->click();
    // The second text is the question for Alap, ending with its name after a blank line.
    EXPECT_THAT(notifier.texts()[1], ::testing::EndsWith("Folytatja?\r\rAlap"));
}

// The DISABLED_ prefix keeps gtest from running this unless disabled tests are asked for.
TEST_F(MasterDataWindows, DISABLED_Screenshot)
{
    KLV_SCREENSHOTS_ONLY();
    // The clock is fixed in 2026, and 2 January is toggled as in the holidays test, so the picture
    // shows that red cell.
    klv::Clock::setNow(klv::DateTime{klv::Date{2026, 1, 10}, {}});
    klv::TUnnepForm holidays(settings(), klvtest::granted<klv::rights::Holiday>(), mainForm.get());
    holidays.show();
    QApplication::processEvents();
    input::doubleClickCell(holidays.StringGrid1, holidays.StringGrid1->model()->index(2, 1));
    klv::testing::saveScreenshot(holidays, "holidays.png");

    klv::Database(data).execute(R"(INSERT INTO "helynev.db" VALUES (1, 'Győr'), (2, 'Pápa'))");
    klv::TfrmHelynev places(settings(), klvtest::granted<klv::rights::TavKod>(), mainForm.get());
    places.show();
    QApplication::processEvents();
    places.edName->setFocus();
    // Blanks are typed so the picture shows the places window with New off.
    type(places.edName, "   ");
    klv::testing::saveScreenshot(places, "places-blank.png");

    klv::Database(site()).execute(R"(INSERT INTO "account.dbf" (KOD, NEV, IMPDIJ) VALUES
        ('101', 'Anyagbeszerzési osztályvezetés', 1), ('102', 'Vendégszolgálat és recepciósok', 2))");
    klv::TAccParamSet accounts(settings(), mainForm->session(), mainForm->tableTransfer(),
                               klvtest::granted<klv::rights::Account>(), mainForm.get());
    accounts.show();
    klv::testing::saveScreenshot(accounts, "account-codes.png");

    // An older site's code with a blank after it, chosen, its name changed: "Módosít" offered.
    klv::testing::execAsOlderSite(site(), "account.dbf",
                                  R"(INSERT INTO "account.dbf" VALUES ('1001 ', 'Régi', 1), ('1001', 'Új', 1))");
    klv::TAccParamSet named(settings(), mainForm->session(), mainForm->tableTransfer(),
                            klvtest::granted<klv::rights::Account>(), mainForm.get());
    named.show();
    QApplication::processEvents();
    // Picks the "Régi" row as in the older-site test, so the changed name leaves Módosít on in the
    // picture.
    for (int r = 0; r < named.DBGrid1->model()->rowCount(); ++r)
        if (named.DBGrid1->model()->index(r, 0).data().toString() == "Régi")
            named.DBGrid1->setCurrentIndex(named.DBGrid1->model()->index(r, 0));
    type(named.ed_nev, "Régi javítva");
    klv::testing::saveScreenshot(named, "account-codes-named-row.png");
}

}  // namespace

SHELLTEST_MAIN()
