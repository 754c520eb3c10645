// The structure window as its user drives it: the tree and the list, switching kinds and
// views, the stored layout, the commands on units and groups, dropping, finding, the exchange
// filter, import, printing and relocation.

#include "deptfixture.h"

#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/ui/csoportmain.h"
#include "plugins/dept/ui/extparamdialog.h"
#include "plugins/dept/ui/relocationdialog.h"
#include "plugins/dept/ui/unitlistmodel.h"
#include "plugins/dept/ui/unitlistview.h"

#include "common/clock.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/messagewindows.h"
#include "platform/ini/inifile.h"
#include "testsupport/gui/cuttexts.h"
#include "testsupport/gui/dragdrop.h"
#include "testsupport/gui/filedialog.h"
#include "testsupport/gui/screenshot.h"
#include "testsupport/gui/widgetinput.h"
#include "testsupport/tablerows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gmock/gmock.h>

#include <cstdio>
#include <functional>

using namespace klv::dept;
using ::testing::ElementsAre;

namespace {

// Groups: A "Sales", A1 "North" under A, A11 "Shop" under A1, B "Office"; 100 and 101 are current
// in A1, 101 has an older version in A, 102 is in B, and two pin codes sit in B.
class StructureWindow : public depttest::DeptFixture {
protected:
    // Held so the destructor can destroy the window before the clock is cleared; each open()
    // replaces it.
    std::unique_ptr<TfrmCsoportMain> window;

    StructureWindow()
    {
        addGroup("A", "", "Sales");
        addGroup("A1", "A", "North");
        addGroup("A11", "A1", "Shop");
        addGroup("B", "", "Office");
        addExtension("100", "A1", "3000-01-01", "Kiss Anna");
        addExtension("101", "A1", "3000-01-01", "Nagy Béla");
        addExtension("101", "A", "2022-12-31", "Nagy Béla");
        addExtension("102", "B", "3000-01-01", "Tóth Cecil");
        klv::Database db(site);
        db.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "ID", "Nev", "Nod", "Valid") VALUES
                      ('1111', 'B', 'Pin one', 1, '3000-01-01'), ('2222', 'B', 'Pin two', 1, '3000-01-01'))");
    }

    ~StructureWindow() override
    {
        // The window goes first, while the data it works on is still in place.
        window.reset();
        klv::Clock::setNow(std::nullopt);
    }

    TfrmCsoportMain& open()
    {
        // Each open builds a new window from the settings, so a second open reads what the last
        // close stored.
        window = std::make_unique<TfrmCsoportMain>(settings());
        input::showActive(*window);
        // Pending events run before the test looks at the window.
        QApplication::processEvents();
        return *window;
    }

    // "[code] name (count)" of every node, depth first.
    std::vector<std::string> nodes()
    {
        std::vector<std::string> out;
        // allItems walks the tree depth first, so parents come before their children.
        for (QTreeWidgetItem* item : window->tree()->allItems())
            out.push_back(item->text(0).toStdString());
        return out;
    }

    // Returns nullptr when the window has no action of that name.
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }

    // A click on a column header of the detailed list, where a person clicks it.
    void clickHeader(int section)
    {
        QHeaderView* header = window->list()->detailView()->header();
        // The point is the middle of the section's visible part, so the click lands where the
        // header draws it.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    std::vector<std::string> listed()
    {
        std::vector<std::string> out;
        // Keys in the model's row order, which is what the sort tests compare.
        for (const UnitRow& r : window->listModel()->rows())
            out.push_back(r.key);
        return out;
    }

    // What a command writes on its standard output.
    static std::string output(const std::string& command)
    {
        // Returns an empty string if the command can't be started.
        std::string text;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[512];
            // Reads 512-byte chunks until fread returns 0 at the end of the output.
            while (size_t n = std::fread(buf, 1, sizeof buf, p))
                text.append(buf, n);
            pclose(p);
        }
        return text;
    }

    // The side the commands act on, chosen as a person does: by going into the list or the tree.
    void focusList()
    {
        // The mouse reason mimics a click, and the check confirms the window now sends its
        // commands to the list.
        window->list()->current()->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(window->listHasFocus());
    }
    void focusTree()
    {
        window->tree()->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(window->listHasFocus());
    }

    void selectGroup(const std::string& code)
    {
        // Selects the group in the tree; the events that follow let the list fill with its units.
        window->tree()->selectCode(code);
        QApplication::processEvents();
    }

    // Where a drag is let go over a group's row: on its label, or on its indent before it.
    QPoint groupPoint(const std::string& code, bool onIndent = false)
    {
        GroupTreeWidget* tree = window->tree();
        QTreeWidgetItem* item = tree->itemOf(code);
        EXPECT_NE(item, nullptr) << code;
        if (!item)
            return {};
        // Every ancestor is expanded and the row scrolled to, or the row would have no visible
        // place to drop on.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(item);
        const QRect row = tree->visualItemRect(item);
        // The indent point lies 4 pixels left of the item's rectangle and the label point 8 pixels
        // into it, both at the row's middle height.
        return {onIndent ? row.left() - 4 : row.left() + 8, row.center().y()};
    }

    // A group dragged as a person does: pressed on in the tree, then let go over another
    // group's label or indent.
    input::DropAnswer dragGroup(const std::string& code, const std::string& target, bool onIndent = false)
    {
        GroupTreeWidget* tree = window->tree();
        // The click selects the dragged group first, so the drag data is built from it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, groupPoint(code));
        return input::dragAndDrop(tree->viewport(), *input::dragData(tree), groupPoint(target, onIndent));
    }

    // The selected units dragged from the list onto a group.
    input::DropAnswer dragUnits(const std::string& target)
    {
        // The drag data comes from the list's current view and its selection.
        return input::dragAndDrop(window->tree()->viewport(), *input::dragData(window->list()->current()),
                                  groupPoint(target));
    }

    // The row of the list that shows the name, as a person clicks its icon.
    void selectNamed(const std::string& name)
    {
        // Every row showing that name is selected, so a name held by two rows selects both.
        window->list()->clearSelection();
        for (int i = 0; i < window->listModel()->rowCount(); ++i)
            if (window->listModel()->row(i)->name == name)
                window->list()->selection()->select(window->listModel()->index(i, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        focusList();
    }

    void selectUnits(const std::vector<std::string>& keys)
    {
        window->list()->clearSelection();
        // Each key selects all of its rows; the order of the keys does not matter.
        for (const std::string& key : keys)
            for (int i = 0; i < window->listModel()->rowCount(); ++i)
                if (window->listModel()->row(i)->key == key)
                    window->list()->selection()->select(window->listModel()->index(i, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        focusList();
    }
};

TEST_F(StructureWindow, TheTreeShowsEveryLevelWithTheCountsOfTheShownKind)
{
    open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Költséghelyek / Mellékek");
    // A shows 0 although 101's older version is filed under A, and A1 shows 2 for 100 and 101.
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[A] Sales (0)", "[A1] North (2)", "[A11] Shop (0)", "[B] Office (1)"));
    EXPECT_EQ(window->selectedGroup(), "");  // the first group is selected

    selectGroup("A1");
    EXPECT_THAT(listed(), ElementsAre("100", "101"));
    // No unit is selected yet, of the 2 listed.
    EXPECT_EQ(window->findChild<QStatusBar*>("StatusBar1")->currentMessage().toStdString(), "0/2 kijelölve.");

    window->findChild<QToolButton*>("btnPin")->click();
    EXPECT_EQ(window->windowTitle().toStdString(), "Költséghelyek / Személyi kódok");
    EXPECT_TRUE(window->findChild<QAction*>("mnuPin")->isChecked());
    // Showing pin codes recounts the tree: B now shows its 2 codes and A1 shows 0.
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[A] Sales (0)", "[A1] North (0)", "[A11] Shop (0)", "[B] Office (2)"));
    // Switching the kind leaves the default group selected.
    EXPECT_EQ(window->selectedGroup(), "");
}

TEST_F(StructureWindow, AReopenedWindowHasTheKindViewTreeWidthAndOrderOfTheLastClose)
{
    open();
    action("mnuPin")->trigger();
    action("mnuDet")->trigger();
    window->findChild<QSplitter*>("Splitter1")->setSizes({300, 400});
    window->findChild<QAction*>("mnuSortOnID")->trigger();
    // The window is closed and then destroyed, and the ini file is read only once it is gone.
    window->reject();
    window.reset();

    const klv::IniFile ini(bin + "Kalvora.ini");
    EXPECT_EQ(ini.readInteger("frmCsop", "ActUnit"), 1);
    // The detail view chosen with mnuDet is stored as view index 3.
    EXPECT_EQ(ini.readInteger("frmCsop", "ViewTyp"), 3);
    EXPECT_EQ(ini.readInteger("frmCsop", "ViewSep"), 300);
    EXPECT_EQ(ini.readInteger("frmCsop", "SortOnID"), 1);

    open();
    EXPECT_TRUE(window->findChild<QAction*>("mnuPin")->isChecked());
    EXPECT_EQ(window->findChild<QComboBox*>("cbView")->currentIndex(), 3);
    EXPECT_TRUE(window->findChild<QAction*>("mnuDet")->isChecked());
    EXPECT_EQ(window->findChild<QSplitter*>("Splitter1")->sizes().value(0), 300);
    EXPECT_TRUE(window->findChild<QAction*>("mnuSortOnID")->isChecked());
    // Reverse is on after reopening because the stored order by ID is chosen.
    EXPECT_TRUE(window->findChild<QAction*>("mnuSortReverse")->isEnabled());
}

// The detail view's columns are 100 pixels, wider where a text needs it to show whole.
TEST_F(StructureWindow, DetailColumnsShowTheirTextsWhole)
{
    const std::string name = "Kovácsné Szabó Erzsébet Anna";
    // An eight-digit key and a long name give two columns text wider than usual.
    addExtension("12345678", "B", "3000-01-01", name);
    open();
    action("mnuDet")->trigger();
    selectGroup("B");
    auto* view = qobject_cast<QTreeView*>(window->list()->current());
    ASSERT_NE(view, nullptr);
    int row = 0;
    // The row is found by key, since its place depends on the sort.
    while (row < window->listModel()->rowCount() && window->listModel()->row(row)->key != "12345678")
        ++row;
    ASSERT_LT(row, window->listModel()->rowCount());
    for (int c = 0; c < window->listModel()->columnCount(); ++c) {
        const QString text = window->listModel()->index(row, c).data().toString();
        EXPECT_GE(view->columnWidth(c), 100);
        // Each column is at least 100 pixels and at least as wide as its text measured in the
        // view's font.
        EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
}

// A long group name deep in the tree shows whole ("[ERTB] Belföldi érté…" once); the tree
// scrolls sideways instead.
TEST_F(StructureWindow, TheTreeShowsLongNamesWhole)
{
    // ERTB sits four levels down under A11, where a long name is the likeliest to run out of room.
    addGroup("ERTB", "A11", "Belföldi értékesítés és kereskedelmi képviseletek");
    open();
    selectGroup("ERTB");
    // The tree must report no cell whose text is cut.
    EXPECT_EQ(input::cutCells(*window->tree()), std::vector<std::string>{});
}

TEST_F(StructureWindow, TheReverseOrderIsOfferedWhileAnOrderIsChosen)
{
    open();
    auto* byId = window->findChild<QAction*>("mnuSortOnID");
    auto* byName = window->findChild<QAction*>("mnuSortOnName");
    auto* reverse = window->findChild<QAction*>("mnuSortReverse");
    byName->trigger();
    EXPECT_TRUE(reverse->isEnabled());
    // By name, Office comes before Sales; children stay under their parent and the default group
    // stays first.
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[B] Office (1)", "[A] Sales (0)", "[A1] North (2)", "[A11] Shop (0)"));
    byId->trigger();
    // The order choices exclude each other, so choosing ID unchecks name.
    EXPECT_FALSE(byName->isChecked());
    reverse->trigger();
    // Reversed by ID, B comes before A, which gives the same order as by name here.
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[B] Office (1)", "[A] Sales (0)", "[A1] North (2)", "[A11] Shop (0)"));
    byId->trigger();
    // Triggering the checked order again unchecks it, and with no order chosen reverse is off.
    EXPECT_FALSE(byId->isChecked());
    EXPECT_FALSE(reverse->isEnabled());
}

TEST_F(StructureWindow, AHeaderClickSortsDescendingFirstAndTheDirectionIsShared)
{
    open();
    action("mnuDet")->trigger();
    selectGroup("A1");
    clickHeader(1);
    // Column 1 first sorts descending: Nagy Béla before Kiss Anna, so 101 then 100.
    EXPECT_THAT(listed(), ElementsAre("101", "100"));
    clickHeader(0);
    // The direction is shared, so the next click, on column 0, flips to ascending: 100 then 101.
    EXPECT_THAT(listed(), ElementsAre("100", "101"));
}

TEST_F(StructureWindow, TypingTheStartOfANameSelectsItsUnit)
{
    open();
    selectGroup("A1");
    window->list()->current()->setFocus();
    // Lowercase "nag" picks Nagy Béla's row, 101.
    QTest::keyClicks(window->list()->current(), "nag");
    EXPECT_THAT(window->selectedUnits(), ElementsAre("101"));
}

TEST_F(StructureWindow, ANewUnitIsFiledUnderTheSelectedGroup)
{
    open();
    selectGroup("A11");
    focusList();
    // The script's callback drives the next modal dialog opened, and seen() counts the dialogs
    // that came up.
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        ASSERT_TRUE(dynamic_cast<TfrmExtParam*>(d));
        d->findChild<QLineEdit*>("ed_unit")->setText("555");
        // The key typed after setText appends, giving 5555.
        QTest::keyClicks(d->findChild<QLineEdit*>("ed_unit"), "5");
        d->findChild<QLineEdit*>("ed_nev")->setText("Új Ember");
        d->findChild<QPushButton*>("btnOk")->click();
    });
    action("mnuNew")->trigger();
    EXPECT_EQ(modals.seen().size(), 1u);
    EXPECT_EQ(
        one(site, R"(SELECT "Csoport" || '/' || "Nev" || '/' || "Valid" FROM "mellek.dbf" WHERE "Mellek" = '5555')"),
        "A11/Új Ember/3000-01-01");
    EXPECT_THAT(listed(), ElementsAre("5555"));
    // Index 3 is A11 in depth-first order, now counting the new unit.
    EXPECT_THAT(nodes()[3], "[A11] Shop (1)");
}

TEST_F(StructureWindow, SeveralUnitsAreEditedTogetherWithoutTheirNames)
{
    open();
    selectGroup("A1");
    selectUnits({"100", "101"});
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        ASSERT_TRUE(dynamic_cast<TfrmExtParam*>(d));
        // With several units the name field is off and empty, so their names are not touched.
        EXPECT_FALSE(d->findChild<QLineEdit*>("ed_nev")->isEnabled());
        EXPECT_TRUE(d->findChild<QLineEdit*>("ed_nev")->text().isEmpty());
        auto* group = d->findChild<QComboBox*>("cbCsop");
        input::chooseRow(group, group->findText("Office"));
        d->findChild<QPushButton*>("btnOk")->click();
    });
    action("mnuProp")->trigger();
    EXPECT_EQ(modals.seen().size(), 1u);
    // Both current versions move to B and keep their own names.
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek" || ':' || "Csoport" || ':' || "Nev") FROM "mellek.dbf"
                           WHERE "Valid" = '3000-01-01' AND "Mellek" IN ('100', '101'))"),
              "100:B:Kiss Anna,101:B:Nagy Béla");
    // The older version of 101 is another version: it stays.
    EXPECT_EQ(one(site, R"(SELECT "Csoport" FROM "mellek.dbf" WHERE "Valid" = '2022-12-31')"), "A");
    // A1 now has no current units, so its list is empty.
    EXPECT_TRUE(listed().empty());
}

// An older site's rows that the rules name are put right where they are shown: of a current
// version held twice, the one whose icon was clicked opens and only it is changed; an extension
// whose code has a blank before it can be changed, and its code corrected, a code another unit has
// refused with those words.
TEST_F(StructureWindow, AnOlderSitesDoubledAndNamedRowsArePutRightInTheirWindows)
{
    // An older site's rows are written as it would have: a second current row for 100 named "Regi
    // Anna", and " 103" with a blank before its code.
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid", "Nod") VALUES
                                     ('100', 'Regi Anna', 'A1', '3000-01-01', 1),
                                     (' 103', 'Szóköz Béla', 'A1', '3000-01-01', 1))");
    open();
    selectGroup("A1");
    // Every A1 row as key:name in rowid order, so the doubled rows can be told apart.
    const auto names = [this] {
        return one(site, R"(SELECT group_concat("Mellek" || ':' || "Nev", '|') FROM "mellek.dbf"
                            WHERE "Csoport" = 'A1' ORDER BY rowid)");
    };

    // The doubled row is chosen by its name, since both rows share the key 100.
    selectNamed("Regi Anna");
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* name = d->findChild<QLineEdit*>("ed_nev");
        EXPECT_EQ(name->text().toStdString(), "Regi Anna") << "the row clicked";
        name->setText("Regi Anna javitva");
        d->findChild<QPushButton*>("btnOk")->click();
    });
    action("mnuProp")->trigger();
    // Only the clicked row's name changed; Kiss Anna's row for the same key is as it was.
    EXPECT_EQ(names(), "100:Kiss Anna|101:Nagy Béla|100:Regi Anna javitva| 103:Szóköz Béla");

    selectNamed("Szóköz Béla");
    modals.then([this](QDialog* d) {
        auto* key = d->findChild<QLineEdit*>("ed_unit");
        auto* ok = d->findChild<QPushButton*>("btnOk");
        EXPECT_TRUE(key->isEnabled()) << "a code the rules name can be corrected";
        EXPECT_TRUE(ok->isEnabled());
        // 101 is already used by another unit, so OK refuses it with the quoted message.
        key->setText("101");
        ok->click();
        EXPECT_EQ(notifier.texts().back(), "Ez a kód már szerepel: 101");
        EXPECT_TRUE(d->isVisible()) << "refused in words, the dialog stays";
        // 103 has no blank and is free, so this OK goes through.
        key->setText("103");
        d->findChild<QLineEdit*>("ed_nev")->setText("Szóköz Béla javítva");
        ok->click();
    });
    action("mnuProp")->trigger();
    // One dialog for each of the two commands.
    EXPECT_EQ(modals.seen().size(), 2u);
    EXPECT_EQ(names(), "100:Kiss Anna|101:Nagy Béla|100:Regi Anna javitva|103:Szóköz Béla javítva");
}

TEST_F(StructureWindow, DISABLED_ScreenshotOfANamedExtensionPutRight)
{
    KLV_SCREENSHOTS_ONLY();
    klv::testing::execAsOlderSite(site, "mellek.dbf",
                                  R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid", "Nod") VALUES
                                     ('100', 'Regi Anna', 'A1', '3000-01-01', 1),
                                     (' 103', 'Szóköz Béla', 'A1', '3000-01-01', 1))");
    open();
    selectGroup("A1");
    klv::testing::saveScreenshot(*window, "dept-doubled-and-named-rows.png");
    selectNamed("Regi Anna");
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        klv::testing::saveScreenshot(*d, "dept-doubled-extension.png");
        d->reject();
    });
    action("mnuProp")->trigger();
    selectNamed("Szóköz Béla");
    modals.then([](QDialog* d) {
        d->findChild<QLineEdit*>("ed_unit")->setText("103");
        klv::testing::saveScreenshot(*d, "dept-named-extension.png");
        d->reject();
    });
    action("mnuProp")->trigger();
}

TEST_F(StructureWindow, DeletingUnitsAsksFirstAndTakesEveryVersion)
{
    open();
    selectGroup("A1");
    selectUnits({"101"});
    // No is queued first: the question is asked and declined, so both rows of 101 stay.
    notifier.queueButton(klv::MsgButton::No);
    ASSERT_TRUE(action("mnuDel")->isEnabled());
    action("mnuDel")->trigger();
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Mellek" = '101')"), "2");
    notifier.queueButton(klv::MsgButton::Yes);
    // Yes deletes 101 in both its versions, current and older.
    action("mnuDel")->trigger();
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Mellek" = '101')"), "0");
    EXPECT_THAT(listed(), ElementsAre("100"));
    EXPECT_EQ(notifier.messages().back().text, "Törli a kijelölt egység(ek)et ?");
}

// A unit another program deleted after the list showed it: the delete takes nothing else and says so.
TEST_F(StructureWindow, ADeleteOfAUnitGoneMeanwhileSaysSo)
{
    open();
    selectGroup("A1");
    selectUnits({"101"});
    // The unit is deleted by another program after the list showed it.
    klv::Database(site).exec(R"(DELETE FROM "mellek.dbf" WHERE "Mellek" = '101')");
    notifier.queueButton(klv::MsgButton::Yes);
    action("mnuDel")->trigger();
    EXPECT_EQ(notifier.texts().back(),
              "Ezek az egységek közben nem úgy állnak a táblában, ahogy a lista mutatta (egy másik program törölte "
              "vagy megváltoztatta őket), ezért nem törlődtek: 101");
    // The list is refreshed and shows only 100.
    EXPECT_THAT(listed(), ElementsAre("100"));
}

TEST_F(StructureWindow, DISABLED_ScreenshotOfADeleteOfAUnitGoneMeanwhile)
{
    KLV_SCREENSHOTS_ONLY();
    open();
    selectGroup("A1");
    selectUnits({"101"});
    klv::Database(site).exec(R"(DELETE FROM "mellek.dbf" WHERE "Mellek" = '101')");
    klv::installMessageWindows();
    notifier.passToWindows(true);
    // Counts the boxes: the first is the delete question, and every later one is the result, which
    // is pictured.
    int box = 0;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        if (box++ == 0) {
            shown->button(QMessageBox::Yes)->click();  // the question: yes, delete
            return;
        }
        klv::testing::saveScreenshot(*shown, "dept-delete-unit-gone.png");
        // Return closes the result box so the trigger can return.
        QTest::keyClick(shown, Qt::Key_Return);
    });
    boxes.start(300);
    action("mnuDel")->trigger();
    boxes.stop();
    notifier.passToWindows(false);
}

TEST_F(StructureWindow, DeletingAGroupHandsItsUnitsAndSubgroupsToItsParent)
{
    open();
    selectGroup("A1");
    // The tree has the focus, so the commands act on the selected group A1.
    focusTree();
    // A group with units or subgroups is not offered for deletion, yet the Del key deletes it.
    EXPECT_FALSE(window->findChild<QAction*>("mnuDel")->isEnabled());
    notifier.queueButton(klv::MsgButton::Yes);
    QTest::keyClick(window->tree(), Qt::Key_Delete);
    // A1's units and its subgroup A11 go to A; the units make A's count 2.
    EXPECT_THAT(nodes(), ElementsAre("[] Központ (0)", "[A] Sales (2)", "[A11] Shop (0)", "[B] Office (1)"));
    // Worked count: 3 rows in A, the two current ones moved from A1 plus 101's older version
    // already there.
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" = 'A')"), "3");
}

TEST_F(StructureWindow, DroppedUnitsMoveInEveryVersionAndGroupsNeverBelowThemselves)
{
    open();
    selectGroup("A1");
    selectUnits({"100", "101"});
    EXPECT_TRUE(dragUnits("A11").dropped);
    // Worked count: 3 rows in A11, the two current ones and 101's older version, which moved too.
    EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "mellek.dbf" WHERE "Csoport" = 'A11')"), "3");
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[A] Sales (0)", "[A1] North (0)", "[A11] Shop (2)", "[B] Office (1)"));

    dragGroup("A", "A11");
    // A dropped on its own descendant A11 keeps its empty parent.
    EXPECT_EQ(one(site, R"(SELECT COALESCE("Parent", '') FROM "csoport.dbf" WHERE "Kod" = 'A')"), "");
    EXPECT_TRUE(dragGroup("A1", "B").dropped);
    // A1 dropped on B's label is filed under B.
    EXPECT_EQ(one(site, R"(SELECT "Parent" FROM "csoport.dbf" WHERE "Kod" = 'A1')"), "B");
    EXPECT_TRUE(dragGroup("B", "A", true).dropped);
    EXPECT_THAT(nodes(),
                ElementsAre("[] Központ (0)", "[A] Sales (0)", "[B] Office (1)", "[A1] North (0)", "[A11] Shop (2)"));
    // The group dropped last, B, ends up selected.
    EXPECT_EQ(window->selectedGroup(), "B");
}

TEST_F(StructureWindow, FindingAUnitSelectsItsGroupAndTheUnit)
{
    open();
    window->findChild<QLineEdit*>("ed_find")->setText("Cecil");
    // The find selects Cecil's group and unit.
    window->findChild<QToolButton*>("btnFind")->click();
    EXPECT_EQ(window->selectedGroup(), "B");
    EXPECT_THAT(window->selectedUnits(), ElementsAre("102"));
    window->findChild<QLineEdit*>("ed_find")->clear();
    QTest::keyClicks(window->findChild<QLineEdit*>("ed_find"), "nobody");
    QTest::keyClick(window->findChild<QLineEdit*>("ed_find"), Qt::Key_Return);
    // A name that matches nothing leaves the default group selected.
    EXPECT_EQ(window->selectedGroup(), "");
}

TEST_F(StructureWindow, TheDefaultGroupLostWhileOpenComesBackAtClose)
{
    open();
    // The default group, the row with a NULL code, is deleted behind the window's back.
    klv::Database(site).exec(R"(DELETE FROM "csoport.dbf" WHERE "Kod" IS NULL)");
    window->reject();
    EXPECT_EQ(notifier.texts().back(), "Hiányzik az alapértelmezett költséghely (Nem besorolt).\nLétrehozom...");
    // The rebuilt default group is named Központ, with "------" as its parent.
    EXPECT_EQ(one(site, R"(SELECT "Nev" || '/' || "Parent" FROM "csoport.dbf" WHERE "Kod" IS NULL)"), "Központ/------");
}

TEST_F(StructureWindow, AnImportedGroupTableIsShownAtOnce)
{
    open();
    const std::string file = tmp.path() + "groups.txt";
    // A group whose name is longer than its field: OK leaves its row out, and the user is told.
    klv::writeFileAtomic(
        file, "Kod\tNev\tParent\r\n\tKözpont\t------\r\nX\tNew one\t\r\nY\t" + std::string(31, 'n') + "\t\r\n");
    // The file chooser hook returns the test's file without showing a dialog; the title names the
    // table imported.
    window->ChooseFile = [&](const std::string& title, bool save) -> std::optional<std::string> {
        EXPECT_EQ(title, "Importálás szövegfájlból - Költséghelyek");
        EXPECT_FALSE(save);
        return file;
    };
    // The queued answers are used in order: "TAB" for the separator prompt, then Ok for the
    // question about the row with the long name.
    notifier.queueText("TAB");
    notifier.queueButton(klv::MsgButton::Ok);
    // With the focus in the tree, the import reads groups.
    focusTree();
    action("mnuImp")->trigger();
    // The units of the groups that are gone stand in no shown group.
    EXPECT_THAT(nodes(), ElementsAre("[] Központ (0)", "[X] New one (0)"));
    // The long-named row Y was left out, and the table's earlier rows are kept in csoport.bak.
    EXPECT_EQ(notifier.texts().back(),
              "1 sor kimaradt, mert egy értékét nem fogadta el a mezője.\r5 korábbi sor nem maradt a táblában: "
              "nincs a fájlban, vagy a fájlbeli sorát a tábla nem fogadta el; a tábla korábbi sorai: csoport.bak");
}

// A file of extensions goes through their store line by line: the window tells how many lines
// were filed, were there already and were refused, each refused line with its reason (the line
// of a value its field does not take too, once OK has left it out).
TEST_F(StructureWindow, AUnitsFileTellsEachLineFiledThereAlreadyOrRefused)
{
    open();
    const std::string file = tmp.path() + "units.txt";
    // Lines: 1 header, 2 a new 300, 3 the same 300 again, 4 an empty code, 5 " 301" with a blank,
    // 6 a thirteen-digit code.
    klv::writeFileAtomic(file,
                         "Mellek;Nev;Csoport\r\n300;Új;A1\r\n300;Új;A1\r\n;Névtelen;A1\r\n 301;Szóköz;A1\r\n"
                         "1234567890123;Hosszú;A1\r\n");
    window->ChooseFile = [&](const std::string&, bool) -> std::optional<std::string> { return file; };
    notifier.queueText(";");
    // Each refused line is asked about; OK leaves it out.
    for (int line : {4, 5, 6}) {
        (void)line;
        notifier.queueButton(klv::MsgButton::Ok);
    }
    // With the focus in the list, the import reads units.
    focusList();
    action("mnuImp")->trigger();
    EXPECT_EQ(notifier.messages().back().type, klv::MsgType::Warning);
    // Worked counts: 1 new, 1 already there and 3 refused; the 4 earlier rows are the fixture's
    // 100, both versions of 101, and 102.
    EXPECT_EQ(notifier.texts().back(),
              "1 új sor, 1 már megvolt, 3 sor elutasítva\r"
              "Sor: 4 - Üres kód !\r"
              "Sor: 5 - A kód elején vagy végén szóköz áll: \" 301\"\r"
              "Sor: 6 - Mező: Mellékszám (Mellek) Érték: 1234567890123 Hosszabb, mint a mező szélessége "
              "(12 karakter)\r"
              "4 korábbi sor nem maradt a táblában: nincs a fájlban, vagy a fájlbeli sorát a tábla nem fogadta "
              "el; a tábla korábbi sorai: mellek.bak");
    // Only the file's one accepted unit is left in the table.
    EXPECT_EQ(one(site, R"(SELECT group_concat("Mellek" || '/' || "Nev", '|') FROM "mellek.dbf")"), "300/Új");
}

TEST_F(StructureWindow, DISABLED_ScreenshotOfAUnitsImport)
{
    KLV_SCREENSHOTS_ONLY();
    open();
    const std::string file = tmp.path() + "units.txt";
    klv::writeFileAtomic(file,
                         "Mellek;Nev;Csoport\r\n300;Új;A1\r\n300;Új;A1\r\n100;Más;A1\r\n;Névtelen;A1\r\n"
                         " 301;Szóköz;A1\r\n1234567890123;Hosszú;A1\r\n");
    window->ChooseFile = [&](const std::string&, bool) -> std::optional<std::string> { return file; };
    focusList();
    klv::installMessageWindows();
    notifier.passToWindows(true);
    // The value its field refuses is answered; the count is shown.
    std::function<void(int)> answer = [&answer](int left) {
        QTimer::singleShot(300, [&answer, left] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || left == 0)
                return;
            const auto* message = qobject_cast<QMessageBox*>(box);
            // The summary box is the one that says lines were refused; it is pictured and closed,
            // ending the chain.
            if (message && message->text().contains("elutasítva")) {
                klv::testing::saveScreenshot(*box, "dept-units-import.png");
                box->close();
                return;
            }
            if (message && message->text().contains("Mező"))
                klv::testing::saveScreenshot(*box, "dept-units-import-value-question.png");
            else if (message && message->text().contains("OK:"))
                klv::testing::saveScreenshot(*box, "dept-units-import-line-question.png");
            // Return answers a question box so the import goes on to the next.
            QTest::keyClick(box, Qt::Key_Return);
            answer(left - 1);
        });
    };
    // Allows five boxes in all.
    answer(5);
    action("mnuImp")->trigger();
    notifier.passToWindows(false);
}

// A file of groups that gives a code twice, a group without a name or another's name is refused
// at its row in the window's words, and the groups stay as they were.
TEST_F(StructureWindow, AGroupFileAgainstTheGroupsRulesIsRefusedInTheWindowsWords)
{
    open();
    // The tree before any import, to show that each refused file leaves it unchanged.
    const std::vector<std::string> shown = nodes();
    const std::string file = tmp.path() + "groups.txt";
    const struct {
        const char* text;
        const char* told;
    } cases[] = {
        {"Kod;Nev;Parent\r\n;Központ;------\r\nX;Egy;\r\nX;Kettő;\r\n", "Ez a kód már szerepel: X\rSor: 4"},
        {"Kod;Nev;Parent\r\n;Központ;------\r\nX;;\r\n", "Üres név !\rSor: 3"},
        {"Kod;Nev;Parent\r\n;Központ;------\r\nX;Egy;\r\nY;EGY;\r\n", "Ez a név már szerepel: EGY\rSor: 4"},
    };
    window->ChooseFile = [&](const std::string&, bool) -> std::optional<std::string> { return file; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        klv::writeFileAtomic(file, c.text);
        // Cleared so each case's message list holds only that case's message.
        notifier.clear();
        // The queued text answers the separator prompt.
        notifier.queueText(";");
        focusTree();
        action("mnuImp")->trigger();
        EXPECT_THAT(notifier.texts(), ElementsAre(c.told));
        EXPECT_EQ(nodes(), shown);
        // Neither X nor Y is stored by any case.
        EXPECT_EQ(one(site, R"(SELECT COUNT(*) FROM "csoport.dbf" WHERE "Kod" IN ('X', 'Y'))"), "0");
    }
}

TEST_F(StructureWindow, TheExportOfTheShownKindReadsBackInAnotherProgram)
{
    open();
    // The pin code kind is shown, and with the focus in the list the export writes its two codes.
    window->findChild<QToolButton*>("btnPin")->click();
    focusList();
    const std::string file = tmp.path() + "pins.txt";
    window->ChooseFile = [&](const std::string&, bool) -> std::optional<std::string> { return file; };
    action("mnuExp")->trigger();
    // Python's csv reader reads the file with ";" as delimiter; it prints the data row count, the
    // first header cell and the third cell of the first data row.
    const std::string script = "import csv,sys\n"
                               "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8',newline=''),delimiter=';'))\n"
                               "print(len(rows)-1, rows[0][0], rows[1][2])";
    // Expected: 2 data rows, a header starting with Kod, and the first code's name "Pin one".
    EXPECT_EQ(output("/usr/bin/python3 -c \"" + script + "\" " + file), "2 Kod Pin one\n");
}

// The export's save dialog is the programs' one: a quote refused with its reason, the text format's
// ending after what was typed, an existing file replaced after a question.
TEST_F(StructureWindow, TheExportDialogTakesItsEndingAndAsksBeforeReplacing)
{
    open();
    focusTree();
    // The file the second typed name becomes once the ending is added, already holding "old".
    const std::string file = tmp.path() + "csoport.v1.txt";
    klv::writeFileAtomic(file, "old");
    input::ModalScript dialogs;
    dialogs.then([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "ExportDialog");
        // Two names are offered in turn: the first holds a quote and is refused, the second has
        // the text ending added after it.
        input::answerSaveDialog(
            d, -1, {QString::fromStdString(tmp.path() + "a\"b"), QString::fromStdString(tmp.path() + "csoport.v1")});
    });
    // Ok closes the quote message; Yes answers the question about replacing the existing file.
    notifier.queueButton(klv::MsgButton::Ok);
    notifier.queueButton(klv::MsgButton::Yes);
    action("mnuExp")->trigger();
    // The dialog script has been used up.
    EXPECT_EQ(dialogs.pending(), 0u);
    ASSERT_EQ(notifier.texts().size(), 2u);
    EXPECT_NE(notifier.texts()[0].find("idézőjelet"), std::string::npos);
    EXPECT_EQ(notifier.messages()[1].type, klv::MsgType::Confirmation);
    const std::string written = klv::readFileBytes(file).bytes;
    // The old content was replaced by an export whose header holds Kod.
    EXPECT_NE(written.find("Kod"), std::string::npos) << written;
}

TEST_F(StructureWindow, ThePrintedListHoldsItsUnits)
{
    open();
    selectGroup("A1");
    const std::string pdf = tmp.path() + "units.pdf";
    // The print hook writes to a PDF file with no dialog; it checks that a selection choice is
    // offered and asks for the whole list.
    window->PrintSetup = [&](QPrinter& printer, bool offered, bool& selectionOnly) {
        EXPECT_TRUE(offered);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        selectionOnly = false;
        return true;
    };
    focusList();
    action("mnuPrint")->trigger();
    // pdftotext turns the PDF back into text, so the header and both A1 names can be looked for.
    const std::string text = output("pdftotext -layout " + pdf + " -");
    EXPECT_THAT(text, ::testing::HasSubstr("Mellék"));
    EXPECT_THAT(text, ::testing::HasSubstr("Kiss Anna"));
    EXPECT_THAT(text, ::testing::HasSubstr("Nagy Béla"));
}

TEST_F(StructureWindow, RelocationFromTheWindowRewritesTheCollectedCalls)
{
    klv::Database db(site);
    // Calls of 100, 101 and 102 in February 2023, each with a class of "OLD" to be rewritten.
    db.execute(R"(INSERT INTO "gyujto.dbf" ("EXT", "DDATE", "EXTCLASS") VALUES ('100', '2023-02-01', 'OLD'),
                  ('101', '2023-02-02', 'OLD'), ('102', '2023-02-03', 'OLD'))");
    open();
    input::ModalScript modals;
    modals.then([](QDialog* d) {
        auto* dialog = dynamic_cast<TfrmEgysegAtrak*>(d);
        ASSERT_TRUE(dialog);
        // With nothing selected the dialog opens in all-units mode.
        EXPECT_EQ(dialog->mode(), RelocationMode::AllUnits);  // nothing selected
        dialog->findChild<QPushButton*>("btnatrak")->click();
    });
    action("mnuUpdate")->trigger();
    EXPECT_EQ(modals.seen().size(), 1u);
    // Each call gets its unit's group on that day: 101's older version ends 2022-12-31, so its
    // 2023-02-02 call falls in the current version under A1.
    EXPECT_EQ(one(site, R"(SELECT group_concat("EXTCLASS") FROM "gyujto.dbf")"), "A1,A1,B");
    // The window is usable again after the relocation.
    EXPECT_TRUE(window->findChild<QSplitter*>("Splitter1")->isEnabled());
}

TEST_F(StructureWindow, ASingleSiteInstallationFiltersByExchange)
{
    // With one data folder for every exchange, the site's tables are the shared folder's.
    CHKDB_MELLEK(shared.c_str());
    CHKDB_CSOPORT(shared.c_str(), "Központ", 1);
    klv::Database db(shared);
    // OneSys 1 makes the installation keep every exchange's data in one folder.
    db.exec(R"(UPDATE "user.db" SET "OneSys" = 1)");
    // A second exchange named Telephely, with node 02, is added for the filter to offer.
    db.exec(R"(INSERT INTO "sys.dbf" ("SysName", "Nod", "Sys_ID") VALUES ('Telephely', '02', 8))");
    // One unit on node 1 and two on node 2.
    db.exec(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nod", "Valid") VALUES ('100', 1, '3000-01-01'),
               ('200', 2, '3000-01-01'), ('300', 2, '3000-01-01'))");
    open();
    auto* filter = window->findChild<QComboBox*>("cbFilter");
    EXPECT_TRUE(window->findChild<QAction*>("cbFilterAction")->isVisible());
    EXPECT_THAT(listed(), ElementsAre("100"));  // the site's node
    filter->setCurrentIndex(filter->findText("Telephely"));
    // Choosing Telephely lists the node 2 units.
    EXPECT_THAT(listed(), ElementsAre("200", "300"));
    filter->setCurrentIndex(filter->findText("--- Nincs ---"));
    // "--- Nincs ---" drops the filter, so all three units are listed.
    EXPECT_THAT(listed(), ElementsAre("100", "200", "300"));
}

TEST_F(StructureWindow, TheFilterIsHiddenWhereEachExchangeHasItsFolder)
{
    open();
    // The fixture leaves OneSys unset, so the filter is not offered.
    EXPECT_FALSE(window->findChild<QAction*>("cbFilterAction")->isVisible());
}

}  // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any test builds the window.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
