// The statistics pickers as their user works them: the two-list transfer with its selection
// and buttons, the unit list kept or reloaded by kind, the pattern dialog, the trunk-group
// tree and the spare unit picker of the cumulative list.

#include "statisticstesting.h"

#include "main/core/statistics/statisticsunits.h"
#include "main/ui/statistics/callnumberdialog.h"
#include "main/ui/statistics/stattimedialog.h"
#include "main/ui/statistics/trunkgrouppickerdialog.h"
#include "main/ui/statistics/unitpickerdialog.h"
#include "main/ui/statistics/unitselectiondialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace klv;
using namespace klv::statistics;

namespace {

// The picker opened by its owner, again: it reads its units anew each time it is shown.
void showAgain(QDialog& picker)
{
    // A show() on a widget that is already visible does nothing in Qt, so hiding it first makes
    // every call a real show event.
    picker.hide();
    picker.show();
}

template <typename T>
T* child(QWidget* w, const char* name)
{
    // The search goes through all descendants by object name. A missing widget fails the test but
    // still hands the caller nullptr, because ASSERT_* cannot be used in a function that returns a
    // value.
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Texts run from row 0 to the last, so a list's whole contents and order compare as one
// QStringList.
QStringList texts(QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// A real left-button click through QTest, so the button's clicked signal fires as it would for a
// user.
void click(QWidget* w, const char* name) { QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton); }

// Four extensions and one trunk line, shared by the picker tests; the trunk's number "555-1" is
// what the trunk kinds list.
class PickerWindows : public statisticstest::StatSite {
protected:
    void SetUp() override
    {
        // The extensions are added out of number order (103, 101, 102, 104), so a sorted list
        // cannot come from insertion order.
        addExtension("103", "Cili");
        addExtension("101", "Anna");
        addExtension("102", "Béla");
        addExtension("104", "Dani");
        addTrunk("T1", 1, "", 1, 0, "555-1");
    }
};

TEST_F(PickerWindows, TransferMovesItemsAndSelectsWhereTheyWere)
{
    TfrmStatValaszt picker(site, 0);
    picker.UnitKind = kExtOutgoing;
    showAgain(picker);
    auto* src = child<QListWidget>(&picker, "SrcList");
    auto* dst = child<QListWidget>(&picker, "DstList");
    // Sorted by number, shown by name.
    EXPECT_EQ(texts(src), (QStringList{"Anna", "Béla", "Cili", "Dani"}));
    EXPECT_FALSE(child<QPushButton>(&picker, "btnExc")->isEnabled());

    // Rows 1 and 2 are Béla (102) and Cili (103). After the move the source keeps Anna and Dani,
    // and row 1, the first moved item's place, now holds Dani.
    src->item(1)->setSelected(true);
    src->item(2)->setSelected(true);
    click(&picker, "btnAdd");
    // From the last selected to the first, each to the end.
    EXPECT_EQ(texts(dst), (QStringList{"Cili", "Béla"}));
    EXPECT_EQ(texts(src), (QStringList{"Anna", "Dani"}));
    ASSERT_EQ(src->selectedItems().size(), 1);
    EXPECT_EQ(src->selectedItems()[0]->text(), "Dani");  // at the first moved item's place
    EXPECT_TRUE(child<QPushButton>(&picker, "btnExc")->isEnabled());
    EXPECT_EQ(picker.chosenUnits(), (std::vector<StatUnit>{{"103", "Cili"}, {"102", "Béla"}}));

    click(&picker, "btnAddAll");
    EXPECT_EQ(texts(dst), (QStringList{"Cili", "Béla", "Anna", "Dani"}));
    EXPECT_EQ(src->count(), 0);
    EXPECT_FALSE(child<QPushButton>(&picker, "btnAdd")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&picker, "btnAddAll")->isEnabled());

    // Row 3 of the destination is Dani. After the move three items remain (Cili, Béla, Anna), so
    // row 3 is past the end and the selection falls back to the last row.
    dst->item(3)->setSelected(true);
    click(&picker, "btnExc");
    // Fewer items remain than the moved item's place: the last one is selected.
    EXPECT_EQ(dst->selectedItems().size(), 1);
    EXPECT_EQ(dst->selectedItems()[0]->text(), "Anna");
    click(&picker, "btnExcAll");
    // Back in the source, sorted by number again.
    EXPECT_EQ(texts(src), (QStringList{"Anna", "Béla", "Cili", "Dani"}));
    EXPECT_TRUE(dst->selectedItems().isEmpty());
}

// The chosen codes survive a new show while UnitKind stays the same, and are dropped when it
// changes to another kind.
TEST_F(PickerWindows, TheChoiceStaysForTheSameKindAndGoesForAnother)
{
    TfrmStatValaszt picker(site, 0);
    picker.UnitKind = kExtOutgoing;
    showAgain(picker);
    click(&picker, "btnAddAll");
    ASSERT_EQ(picker.chosenCodes().size(), 4u);
    showAgain(picker);  // the extension busy table: the same kind
    EXPECT_EQ(picker.chosenCodes().size(), 4u);
    picker.UnitKind = kExtIncoming;
    showAgain(picker);
    EXPECT_TRUE(picker.chosenCodes().empty());
    EXPECT_EQ(child<QListWidget>(&picker, "SrcList")->count(), 4);
    // The window's own units count as a kind of their own.
    picker.setChosenCodes(kCallTypes, {"M", "H", "I"});
    EXPECT_EQ(picker.chosenCodes(), (std::vector<std::string>{"M", "H", "I"}));
    picker.UnitKind = kCoIncoming;
    showAgain(picker);
    EXPECT_TRUE(picker.chosenCodes().empty());
    EXPECT_EQ(texts(child<QListWidget>(&picker, "SrcList")), QStringList{"555-1"});
}

// Codes 9500 down to 9001 are inserted in descending order. With the four extensions from SetUp
// that makes 504, and Add All must still keep them in ascending string order.
TEST_F(PickerWindows, AddAllKeepsTheSortedOrderOfManyUnits)
{
    {
        // The scope commits the transaction and closes the database before the picker is built and
        // reads the table.
        Database db(site);
        Transaction t(db);
        for (int i = 500; i >= 1; --i)
            db.execute(R"(INSERT INTO "mellek.dbf" (MELLEK, NEV, VALID) VALUES (:m, 'N', '3000-01-01'))",
                       {{"m", std::to_string(9000 + i)}});
        t.commit();
    }
    TfrmStatValaszt picker(site, 0);
    picker.UnitKind = kExtOutgoing;
    showAgain(picker);
    click(&picker, "btnAddAll");
    const std::vector<std::string> codes = picker.chosenCodes();
    ASSERT_EQ(codes.size(), 504u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

// The same text "0036" gives a different pattern for each kind: plain "0036", starts with "0036%",
// ends with "%0036". The empty text under contains gives "%%".
TEST(PatternDialog, PatternsAreKeptAndCancelReportsTheLastCloseOnly)
{
    TCallForm form(0);
    auto* edit = child<QLineEdit>(&form, "CallEdit");
    edit->setText("0036");
    click(&form, "IncludeBtn");
    child<QRadioButton>(&form, "rbStarts")->setChecked(true);
    click(&form, "IncludeBtn");
    child<QRadioButton>(&form, "rbEnds")->setChecked(true);
    click(&form, "IncludeBtn");
    edit->clear();
    child<QRadioButton>(&form, "rbContains")->setChecked(true);
    click(&form, "IncludeBtn");  // an empty number is added too
    EXPECT_EQ(form.patterns(), (std::vector<std::string>{"0036", "0036%", "%0036", "%%"}));

    auto* list = child<QListWidget>(&form, "DstList");
    click(&form, "btnDel");  // nothing selected: nothing deleted
    EXPECT_EQ(list->count(), 4);
    // Deleting row 1 ("0036%") leaves the item that moves up into row 1, "%0036", selected.
    list->item(1)->setSelected(true);
    click(&form, "btnDel");
    EXPECT_EQ(form.patterns(), (std::vector<std::string>{"0036", "%0036", "%%"}));
    EXPECT_EQ(list->selectedItems()[0]->text(), "%0036");

    // Cancelled follows only the most recent close button: Cancel sets it, and a later OK clears
    // it again.
    click(&form, "btnCancel");
    EXPECT_TRUE(form.Cancelled);
    click(&form, "btnOk");
    EXPECT_FALSE(form.Cancelled);
    EXPECT_EQ(form.patterns().size(), 3u);
}

// Group 311 is added under 31, so Budapest shows one child. The group id stays empty until a tree
// item becomes current.
TEST_F(PickerWindows, TrunkGroupTreeIsRebuiltOnEveryShow)
{
    addGroup(31, 0, "Budapest");
    addGroup(311, 31, "Buda");
    TfrmStatValGrp tree(site, 0);
    showAgain(tree);
    auto* view = child<QTreeWidget>(&tree, "srcView");
    // Budapest and the trunk port's own group "g".
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(0), "Budapest");
    ASSERT_EQ(view->topLevelItem(0)->childCount(), 1);
    EXPECT_FALSE(tree.selectedGroupId());
    view->setCurrentItem(view->topLevelItem(0)->child(0));
    EXPECT_EQ(tree.selectedGroupId(), 311);
    // The new top group "Ajka" takes the first row on the next show, ahead of Budapest.
    addGroup(32, 0, "Ajka");
    showAgain(tree);
    EXPECT_EQ(view->topLevelItemCount(), 3);
    EXPECT_EQ(view->topLevelItem(0)->text(0), "Ajka");
}

TEST(DateDialog, TwelveMonthsAndThirtyOneDays)
{
    // setDate takes zero-based month and day indexes, so (2004, 2, 30) is March 31st, the last
    // entry of each combo box.
    TStaTime dialog(1);
    auto* months = child<QComboBox>(&dialog, "MonthEdit");
    ASSERT_EQ(months->count(), 12);
    EXPECT_TRUE(months->itemText(0).at(0).isUpper());
    EXPECT_EQ(child<QComboBox>(&dialog, "DayEdit")->count(), 31);
    dialog.setDate(2004, 2, 30);
    EXPECT_EQ(dialog.year(), 2004);
    EXPECT_EQ(dialog.monthIndex(), 2);
    EXPECT_EQ(dialog.dayIndex(), 30);
}

TEST(SpareUnitPicker, PlainCodesMoveBetweenTheLists)
{
    TGSelection dialog(0);
    // The codes are given as B, A, C and listed sorted. Row 2 is "C", added first, and Add All
    // then appends A and B after it.
    dialog.setSelectable({"B", "A", "C"});
    auto* src = child<QListWidget>(&dialog, "SrcList");
    EXPECT_EQ(texts(src), (QStringList{"A", "B", "C"}));
    src->item(2)->setSelected(true);
    click(&dialog, "btnAdd");
    click(&dialog, "btnAddAll");
    EXPECT_EQ(dialog.selected(), (std::vector<std::string>{"C", "A", "B"}));
}

}  // namespace

// Every widget test needs a QApplication before any test builds a window, so this main makes one
// before gtest runs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
