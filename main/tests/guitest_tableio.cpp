// The main window's table import, export and bulk change as the editing windows call them.
#include "shelltesting.h"

#include "platform/tableio/tableexport.h"

#include "dbstru/klvdbstru.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "testsupport/rights.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace {

using klv::Database;
using shelltest::ShellTest;

class MainTableIo : public ShellTest {
protected:
    std::string site;

    MainTableIo()
    {
        startAtFirstSite();
        notifier.clear();
        site = mainForm->settings().SiteDataPath;
        Database(site).execute(
            R"(INSERT INTO "ugyfel.dbf" VALUES ('0611', 'Régi', NULL, 0, 1), ('0622', 'Másik', NULL, 0, 0))");
    }

    std::string numbers()
    {
        return one(site, R"(SELECT group_concat("Telszam" || ':' || COALESCE("Nev", ''), ',') FROM "ugyfel.dbf")");
    }
};

TEST_F(MainTableIo, ImportThroughTheDialogsAndItsMessages)
{
    klv::TMainForm& main = *mainForm;
    const std::string file = tmp.path() + "szamok.txt";
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM\tNEV\tTIP\r\n0633\t\"Új; ügyfél\"\tTrue\r\n").ok());
    notifier.queueText("TAB");
    std::vector<std::string> titles;
    main.tableTransfer().ChooseFile = [&](const std::string& title, bool save) -> std::optional<std::string> {
        titles.push_back(title + (save ? " (save)" : ""));
        return file;
    };
    EXPECT_TRUE(
        main.tableTransfer().ImportdbfCapt(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", " UGYFEL"));
    EXPECT_EQ(numbers(), "0633:Új; ügyfél");
    EXPECT_EQ(titles, std::vector<std::string>{"Importálás szövegfájlból UGYFEL"});
    ASSERT_EQ(notifier.prompts().size(), 1u);
    EXPECT_EQ(notifier.prompts()[0].caption, "Import fájl mező elválasztó karakter");
    EXPECT_EQ(notifier.prompts()[0].defaultValue, ";");

    // An incompatible header: the message, the table untouched.
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM;SZIN\r\n0644;piros\r\n").ok());
    notifier.queueText(";");
    EXPECT_FALSE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    EXPECT_EQ(notifier.texts().back(), "Import fájl nem kompatibilis !");
    EXPECT_EQ(numbers(), "0633:Új; ügyfél");

    // A value the field refuses: the error box; Cancel stops and the table is as it was.
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM;CSOP\r\n0655;sok\r\n").ok());
    notifier.queueText(";");
    notifier.queueButton(klv::MsgButton::Cancel);
    EXPECT_FALSE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    // Named as the window names the field, with what OK and Cancel do.
    EXPECT_EQ(notifier.texts().back(),
              "Adat importálási hiba:\nSor: 2\nMező: Kategória (Csop)\nÉrték: sok\nA mező nem fogadja el ezt az "
              "értéket. OK: a sor kimarad, az import folytatódik; Mégsem: az import leáll, a tábla a régi marad.");
    EXPECT_EQ(numbers(), "0633:Új; ügyfél");

    // OK leaves the row of the refused value out, and the user is told how many rows were.
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM;CSOP\r\n0655;sok\r\n0656;2\r\n").ok());
    notifier.queueText(";");
    notifier.queueButton(klv::MsgButton::Ok);
    EXPECT_TRUE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    // The row the table no longer holds is said to be gone, with where the table's rows before are:
    // a line left out may have been it. The copy of the rows before the first import holds rows
    // lost since, and is kept.
    EXPECT_EQ(notifier.texts().back(),
              "1 sor kimaradt, mert egy értékét nem fogadta el a mezője.\n1 korábbi sor nem maradt a táblában: "
              "nincs a fájlban, vagy a fájlbeli sorát a tábla nem fogadta el; a tábla korábbi sorai: ugyfel.bak\n"
              "Az előző import előtti sorok (ugyfel.bak) megmaradtak, új nevük: ugyfel.bak1");
    EXPECT_EQ(numbers(), "0656:");

    // A name longer than its field is refused with the field's width, never stored cut.
    const std::string longName = "Árvíztűrő Tükörfúrógép Kft. Budapest";
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM;NEV\r\n0666;Rövid\r\n0677;" + longName + "\r\n").ok());
    notifier.queueText(";");
    notifier.queueButton(klv::MsgButton::Cancel);
    EXPECT_FALSE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    EXPECT_EQ(notifier.texts().back(),
              "Adat importálási hiba:\nSor: 3\nMező: Megnevezés (Nev)\nÉrték: " + longName
                  + "\nHosszabb, mint a mező szélessége (30 karakter)\nA mező nem fogadja el ezt az értéket. OK: a sor "
                    "kimarad, az import folytatódik; Mégsem: az import leáll, a tábla a régi marad.");
    EXPECT_EQ(numbers(), "0656:");

    // A line of a megabyte: its value is shown by its start, so that the box fits a screen.
    ASSERT_TRUE(klv::writeFileAtomic(file, "TELSZAM;NEV\r\n0688;" + std::string(1 << 20, 'x') + "\r\n").ok());
    notifier.queueText(";");
    notifier.queueButton(klv::MsgButton::Cancel);
    EXPECT_FALSE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    EXPECT_LT(notifier.texts().back().size(), 1000u);
    EXPECT_NE(notifier.texts().back().find("Érték: xxxx"), std::string::npos);
    EXPECT_EQ(numbers(), "0656:");

    // The separator question cancelled: nothing happens.
    notifier.queueText(std::nullopt);
    EXPECT_FALSE(main.tableTransfer().Importds(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf", file));
    EXPECT_EQ(numbers(), "0656:");
}

TEST_F(MainTableIo, ExportThroughTheDialogAndBulkChange)
{
    klv::TMainForm& main = *mainForm;
    const std::string file = tmp.path() + "ki.txt";
    main.tableTransfer().ChooseFile = [&file](const std::string& title, bool save) -> std::optional<std::string> {
        EXPECT_EQ(title, "Exportálás szövegfájlba");
        EXPECT_TRUE(save);
        return file;
    };
    {
        Database db(site);
        main.tableTransfer().Exportdbf(klv::tableExportData(db, "ugyfel.dbf"), false);
    }
    EXPECT_EQ(
        klv::readFileBytes(file).bytes,
        "\"Telszam\";\"Nev\";\"Cim\";Csop;Tip\r\n\"0611\";\"Régi\";\"\";0;True\r\n\"0622\";\"Másik\";\"\";0;False\r\n");

    klv::StoreTableModel model;
    model.setTable(klvtest::granted<klv::rights::CallData>(), site, "ugyfel.dbf",
                   {{"Telszam", "Telefonszám"}, {"Nev", "Megnevezés"}, {"Tip", "Tipus"}});
    QTableView grid;
    grid.setModel(&model);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.setCurrentIndex(model.index(1, 0));
    grid.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    main.tableTransfer().ChangeAll(klvtest::granted<klv::rights::CallData>(), grid, "Telszam", "Tip", "False");
    EXPECT_EQ(one(site, R"(SELECT group_concat("Tip") FROM "ugyfel.dbf")"), "0,0");
    EXPECT_EQ(grid.currentIndex().row(), 1) << "back on the row that was current";
    EXPECT_EQ(model.displayText(0, 2), "False");
}

}  // namespace

SHELLTEST_MAIN()
