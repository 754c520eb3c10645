// WordTable::apply on a real widget tree.
#include "platform/words/wordtable.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Sets the object name the word table looks up and returns the same pointer, so a widget is built,
// named and stored in one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(name);
    return object;
}

// One widget of each kind apply handles, plus some no key names; the fields are plain pointers
// while Qt's parent chain owns the widgets and frees them with the window.
class Window : public QMainWindow {
public:
    Window()
    {
        setWindowTitle("design caption");
        auto* central = new QWidget(this);
        // The widgets below start without a parent; addWidget reparents them onto central, which
        // setCentralWidget hands to the window.
        auto* layout = new QVBoxLayout(central);
        label = named(new QLabel("design label"), "Label11");
        button = named(new QPushButton("design button"), "btnOk");
        unkeyed = named(new QPushButton("stays"), "btnOther");
        group = named(new QGroupBox("design group"), "rgUnit");
        tabs = named(new QTabWidget, "BatchNotebook");
        tabs->addTab(named(new QWidget, "tsGeneral"), "page 1");
        tabs->addTab(named(new QWidget, "tsNoKey"), "page 2");
        // The casts give the braced list the single element type QWidget* that the range-for must
        // deduce.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button), static_cast<QWidget*>(unkeyed),
                           static_cast<QWidget*>(group), static_cast<QWidget*>(tabs)})
            layout->addWidget(w);
        setCentralWidget(central);

        menu = named(menuBar()->addMenu("design menu"), "Fajl");
        action = named(menu->addAction("design action"), "mnuExit");
        dock = named(new QDockWidget("design dock", this), "dockInfo");
        addDockWidget(Qt::LeftDockWidgetArea, dock);

        // An owned dialog has a word table of its own.
        child = new QDialog(this);
        // Also named btnOk, so the tests can tell whether apply on the main window reaches into
        // this owned dialog.
        childButton = named(new QPushButton("dialog's own", child), "btnOk");
    }

    QLabel* label;
    QPushButton* button;
    QPushButton* unkeyed;
    QGroupBox* group;
    QTabWidget* tabs;
    QMenu* menu;
    QAction* action;
    QDockWidget* dock;
    QDialog* child;
    QPushButton* childButton;
};

// Built once and shared by both tests; as the expectations show, each row is a key, then
// Hungarian, English and Romanian text, an empty text falling back to English; "%Form%" sets the
// window title and ".Hint" a tooltip.
const klv::WordTable& words()
{
    static const klv::WordTable table{
        {"%Form%", "Kötegelés", "Batch", ""},
        {"label11", "Munka:", "Job:", "Lucrare:"},
        {"BTNOK", "&Rendben", "&Ok", ""},
        {"btnOk.Hint", "Mentés és bezárás", "Save and close", ""},
        {"rgUnit", "Egység", "Unit", ""},
        {"tsGeneral", "Általános", "General", ""},
        {"tsGeneral.Hint", "Alapadatok", "Basic data", ""},
        {"Fajl", "&Fájl", "&File", ""},
        {"mnuExit", "Kilépés", "Exit", ""},
        {"mnuExit.Hint", "Kilépés a programból", "Leave the program", ""},
        {"dockInfo", "Adatok", "Details", ""},
    };
    return table;
}

// Keys match object names regardless of case: "label11" sets Label11, "BTNOK" sets btnOk, while
// btnOther and tsNoKey keep their design texts.
TEST(WordTableApply, SetsTextsByObjectNameAndLeavesTheRestAlone)
{
    Window w;
    words().apply(&w, klv::kEnglish);

    EXPECT_EQ(w.windowTitle(), "Batch");
    EXPECT_EQ(w.label->text(), "Job:");
    EXPECT_EQ(w.button->text(), "&Ok");
    EXPECT_EQ(w.button->toolTip(), "Save and close");
    EXPECT_EQ(w.unkeyed->text(), "stays");
    EXPECT_EQ(w.group->title(), "Unit");
    EXPECT_EQ(w.tabs->tabText(0), "General");
    EXPECT_EQ(w.tabs->tabToolTip(0), "Basic data");
    EXPECT_EQ(w.tabs->widget(0)->toolTip(), "");  // the hint belongs to the tab, not the page
    EXPECT_EQ(w.tabs->tabText(1), "page 2");
    EXPECT_EQ(w.menu->title(), "&File");
    EXPECT_EQ(w.action->text(), "Exit");
    EXPECT_EQ(w.action->toolTip(), "Leave the program");
    EXPECT_EQ(w.dock->windowTitle(), "Details");
    EXPECT_EQ(w.childButton->text(), "dialog's own");
}

// Hungarian applied over Romanian on the same window shows that apply replaces texts an earlier
// apply set, not only design ones.
TEST(WordTableApply, SwitchesLanguageBackAndForth)
{
    Window w;
    words().apply(&w, klv::kRomanian);
    EXPECT_EQ(w.label->text(), "Lucrare:");
    EXPECT_EQ(w.windowTitle(), "Batch");  // Romanian empty: English
    words().apply(&w, klv::kHungarian);
    EXPECT_EQ(w.windowTitle(), "Kötegelés");
    EXPECT_EQ(w.label->text(), "Munka:");
    EXPECT_EQ(w.menu->title(), "&Fájl");
    EXPECT_EQ(w.tabs->tabText(0), "Általános");
}

}  // namespace

int main(int argc, char** argv)
{
    // Widgets can only be made once a QApplication exists.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
