// TfrmCsoportMain: its widgets, menus and words, its stored layout, opening and closing.
#include "plugins/dept/ui/csoportmain.h"

#include "plugins/dept/ui/csoportwords.h"
#include "plugins/dept/ui/deptimages.h"
#include "plugins/dept/ui/unitlistmodel.h"
#include "plugins/dept/ui/unitlistview.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

// The ini section that readIni and writeIni share.
constexpr const char* kIniSection = "frmCsop";
// Returns an existing Kalvora.ini in the program folder whatever its letter case. Otherwise it
// returns the path where a file with exactly that name would be.
std::string iniPath(const std::string& programFolder)
{
    return paths::findCaseInsensitive(programFolder, "Kalvora.ini")
        .value_or(paths::joinPath(programFolder, "Kalvora.ini"));
}

// Creates an action owned by parent under the given object name. Actions built without text here
// have none until something else sets it.
QAction* action(QObject* parent, const char* name, const QString& text = {})
{
    auto* a = new QAction(text, parent);
    a->setObjectName(name);
    return a;
}

}  // namespace

// The menu bar and toolbar sit on top, a splitter holds the group tree on the left and the unit
// list on the right, and a status bar sits below. The signals are wired next, and then the words,
// the exchange filter, the stored layout and the default group are loaded.
TfrmCsoportMain::TfrmCsoportMain(DeptSettings settings, QWidget* parent) : QDialog(parent), s_(std::move(settings))
{
    setObjectName("frmCsoportMain");
    // These flags make the dialog act as an ordinary top-level window, with title, system menu,
    // minimise, maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    // Matches readIni's FormWidth and FormHeight defaults, and holds until readIni sets the stored
    // geometry.
    resize(803, 428);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    menu_ = new QMenuBar(this);
    menu_->setObjectName("MainMenu1");
    outer->setMenuBar(menu_);
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("ToolBar1");
    outer->addWidget(toolBar_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("Splitter1");
    splitter_->setHandleWidth(4);
    // Neither pane can be collapsed, and each keeps at least the 50-pixel minimum width set below.
    splitter_->setChildrenCollapsible(false);
    auto* treePanel = new QWidget(splitter_);
    treePanel->setObjectName("pnlTree");
    treePanel->setMinimumWidth(50);
    auto* treeLayout = new QVBoxLayout(treePanel);
    treeLayout->setContentsMargins(2, 2, 0, 2);
    auto* lblGroup = new QLabel(treePanel);
    lblGroup->setObjectName("lblGroup");
    tv_ = new GroupTreeWidget(treePanel);
    treeLayout->addWidget(lblGroup);
    treeLayout->addWidget(tv_);
    auto* listPanel = new QWidget(splitter_);
    listPanel->setObjectName("pnlList");
    listPanel->setMinimumWidth(50);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 2, 2, 2);
    auto* lblUnit = new QLabel(listPanel);
    lblUnit->setObjectName("lblUnit");
    model_ = new UnitListModel(this);
    listView_ = new UnitListView(model_, listPanel);
    listLayout->addWidget(lblUnit);
    listLayout->addWidget(listView_);
    splitter_->addWidget(treePanel);
    splitter_->addWidget(listPanel);
    // Only the list pane grows when the window is widened, because the tree pane keeps stretch
    // factor 0.
    splitter_->setStretchFactor(1, 1);
    outer->addWidget(splitter_, 1);
    status_ = new QStatusBar(this);
    status_->setObjectName("StatusBar1");
    status_->setSizeGripEnabled(false);
    outer->addWidget(status_);

    buildMenus();
    buildToolBar();

    connect(tv_, &QTreeWidget::currentItemChanged, this, [this] { TVChange(); });
    // Focus, double clicks and activation call setListFocus first, false for the tree and true for
    // the list, and only then call mnuPropClick. This order lets the properties command know which
    // pane it was started from.
    connect(tv_, &GroupTreeWidget::focused, this, [this] { setListFocus(false); });
    connect(tv_, &QTreeWidget::itemDoubleClicked, this, [this] {
        setListFocus(false);
        mnuPropClick();
    });
    connect(tv_, &GroupTreeWidget::unitsDropped, this, &TfrmCsoportMain::ListView1EndDrag);
    connect(tv_, &GroupTreeWidget::groupDropped, this, &TfrmCsoportMain::TVEndDrag);
    connect(listView_, &UnitListView::focused, this, [this] { setListFocus(true); });
    connect(listView_, &UnitListView::activatedRow, this, [this] {
        setListFocus(true);
        mnuPropClick();
    });
    connect(listView_, &UnitListView::headerClicked, this, &TfrmCsoportMain::sortList);
    // The status bar is refreshed on every change of the list's selection.
    connect(listView_->selection(), &QItemSelectionModel::selectionChanged, this, [this] { updateStatus(); });
    // The tree, the icon view and the detail view all share the single popup menu and the
    // Delete-key handling in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(tv_), static_cast<QWidget*>(listView_->iconView()),
                       static_cast<QWidget*>(listView_->detailView())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { popup_->popup(w->mapToGlobal(pos)); });
        w->installEventFilter(this);
    }

    // What the window starts with: the word lists, the exchange filter, the stored layout and
    // a default group.
    applyWords();
    // The payment-mode and usage-mode words are read in the window's language and handed to the
    // model before any rows are set.
    words_.payModes = wordLines(csoportWords(), "@cFizmod", s_.languageIndex);
    words_.useModes = wordLines(csoportWords(), "@cUzmod", s_.languageIndex);
    model_->setWords(words_);
    // The exchange filter is offered where one data folder serves every exchange.
    for (const char* name : {"lblFilterAction", "cbFilterAction"})
        if (auto* a = toolBar_->findChild<QAction*>(name))
            a->setVisible(s_.oneSys);
    // The no-filter entry always comes first, and index 0 is selected after loading, so the list
    // starts unfiltered.
    cbFilter_->addItem(kNoExchangeFilter);
    // A failure is shown and skips the rest of the block: any exchange names not yet read, the
    // stored layout and the default-group check.
    try {
        if (s_.oneSys) {
            Database shared(s_.sharedDataPath);
            for (const std::string& name : siteNames(shared))
                cbFilter_->addItem(QString::fromStdString(name));
        }
        // This must run after buildMenus and buildToolBar, because it sets the sort actions and
        // the splitter built there.
        readIni();
        Database site(s_.siteDataPath);
        ensureDefaultGroup(site, s_.site.sysName);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The filter signal is connected only after index 0 is set, so filling the combo and selecting
    // its first entry never calls cbFilterChange.
    cbFilter_->setCurrentIndex(0);
    connect(cbFilter_, &QComboBox::currentIndexChanged, this, [this] { cbFilterChange(); });
}

TfrmCsoportMain::~TfrmCsoportMain() = default;

// Looks up a key in the window's word table for the current language.
std::string TfrmCsoportMain::word(std::string_view key) const { return csoportWords().text(key, s_.languageIndex); }

void TfrmCsoportMain::buildMenus()
{
    QMenu* file = menu_->addMenu(QString());
    file->setObjectName("mnuFile");
    file->menuAction()->setObjectName("mnuFileItem");
    QAction* imp = action(this, "mnuImp");
    QAction* exp = action(this, "mnuExp");
    QAction* update = action(this, "mnuUpdate");
    QAction* print = action(this, "mnuPrint");
    print->setShortcut(QKeySequence("Ctrl+P"));
    QAction* exit = action(this, "mnuExit");
    exit->setShortcut(QKeySequence("Ctrl+X"));
    file->addAction(imp);
    file->addAction(exp);
    file->addAction(update);
    file->addSeparator();
    file->addAction(exit);
    // Printing is reached by its shortcut only.
    addAction(print);
    connect(imp, &QAction::triggered, this, &TfrmCsoportMain::mnuImpClick);
    connect(exp, &QAction::triggered, this, &TfrmCsoportMain::mnuExpClick);
    connect(update, &QAction::triggered, this, &TfrmCsoportMain::mnuUpdateClick);
    connect(print, &QAction::triggered, this, &TfrmCsoportMain::mnuPrintClick);
    // Exit rejects the dialog, and QDialog::reject goes through done(), which saves the layout.
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    QMenu* edit = menu_->addMenu(QString());
    edit->setObjectName("mnuEdit");
    QAction* newItem = action(this, "mnuNew");
    QAction* prop = action(this, "mnuProp");
    QAction* selAll = action(this, "mnuSelAll");
    selAll->setShortcut(QKeySequence("Ctrl+A"));
    QAction* fill = action(this, "mnuFill", "&Feltöltés...");
    QAction* del = action(this, "mnuDel");
    del->setShortcut(QKeySequence("Ctrl+Del"));
    for (QAction* a : {newItem, prop, selAll, fill, del})
        edit->addAction(a);
    // The properties item is bold in both the Edit menu and the popup, because it is the command
    // that a double click or activation runs.
    QFont bold = prop->font();
    bold.setBold(true);
    prop->setFont(bold);
    connect(newItem, &QAction::triggered, this, &TfrmCsoportMain::mnuNewClick);
    connect(prop, &QAction::triggered, this, &TfrmCsoportMain::mnuPropClick);
    connect(selAll, &QAction::triggered, this, &TfrmCsoportMain::mnuSelAllClick);
    connect(fill, &QAction::triggered, this, &TfrmCsoportMain::mnuFillClick);
    connect(del, &QAction::triggered, this, &TfrmCsoportMain::mnuDelClick);

    QMenu* view = menu_->addMenu(QString());
    view->setObjectName("mnuView");
    const char* kinds[] = {"mnuExt", "mnuPin", "mnuCo"};
    auto* kindGroup = new QActionGroup(this);
    // The kind items are indexed 0 to 2 through unitKindOf, like the toolbar buttons, and
    // formActivate checks both by the same index.
    for (int i = 0; i < 3; ++i) {
        kindItems_[i] = action(this, kinds[i]);
        kindItems_[i]->setCheckable(true);
        kindGroup->addAction(kindItems_[i]);
        view->addAction(kindItems_[i]);
        connect(kindItems_[i], &QAction::triggered, this, [this, i] { setUnitKind(unitKindOf(i)); });
    }
    view->addSeparator();
    const char* views[] = {"mnuBig", "mnuSmall", "mnuList", "mnuDet"};
    auto* viewGroup = new QActionGroup(this);
    // View items 0 to 3 are cast straight to UnitView values, matching the cbView_ indices that
    // writeIni stores as ViewTyp.
    for (int i = 0; i < 4; ++i) {
        viewItems_[i] = action(this, views[i]);
        viewItems_[i]->setCheckable(true);
        viewGroup->addAction(viewItems_[i]);
        view->addAction(viewItems_[i]);
        connect(viewItems_[i], &QAction::triggered, this, [this, i] { setViewStyle(static_cast<UnitView>(i)); });
    }
    view->addSeparator();
    QMenu* sortOn = view->addMenu("Sorrend");
    sortOn->setObjectName("mnuSortOn");
    sortOnId_ = action(this, "mnuSortOnID", "ID");
    sortOnName_ = action(this, "mnuSortOnName", "Név");
    sortReverse_ = action(this, "mnuSortReverse", "Fordított");
    for (QAction* a : {sortOnId_, sortOnName_, sortReverse_}) {
        a->setCheckable(true);
        sortOn->addAction(a);
    }
    // Reverse sort starts disabled, and readIni enables it only when sorting on ID or on name is
    // on.
    sortReverse_->setEnabled(false);
    connect(sortOnId_, &QAction::triggered, this, &TfrmCsoportMain::mnuSortOnIDClick);
    connect(sortOnName_, &QAction::triggered, this, &TfrmCsoportMain::mnuSortOnNameClick);
    connect(sortReverse_, &QAction::triggered, this, &TfrmCsoportMain::mnuSortReverseClick);

    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    QAction* ptmNew = action(this, "ptmNew");
    QAction* ptmProp = action(this, "ptmProp");
    QAction* ptmDel = action(this, "ptmDel");
    ptmProp->setFont(bold);
    popup_->addAction(ptmNew);
    popup_->addAction(ptmProp);
    popup_->addAction(ptmDel);
    connect(ptmNew, &QAction::triggered, this, &TfrmCsoportMain::mnuNewClick);
    connect(ptmProp, &QAction::triggered, this, &TfrmCsoportMain::mnuPropClick);
    connect(ptmDel, &QAction::triggered, this, &TfrmCsoportMain::mnuDelClick);
    deleteActions_ = {del, ptmDel};
}

void TfrmCsoportMain::buildToolBar()
{
    const char* kinds[] = {"btnExt", "btnPin", "btnCO"};
    const char* glyphs[] = {"EXTSMALL", "PINSMALL", "COSMALL"};
    auto* group = new QButtonGroup(this);
    // The button ids follow the kind index, and the button group keeps the three kind buttons
    // exclusive.
    for (int i = 0; i < 3; ++i) {
        kindButtons_[i] = new QToolButton(toolBar_);
        kindButtons_[i]->setObjectName(kinds[i]);
        kindButtons_[i]->setCheckable(true);
        kindButtons_[i]->setIcon(QIcon(deptImage(glyphs[i])));
        group->addButton(kindButtons_[i], i);
        toolBar_->addWidget(kindButtons_[i]);
        connect(kindButtons_[i], &QToolButton::clicked, this, [this, i] { setUnitKind(unitKindOf(i)); });
    }
    toolBar_->addSeparator();
    // Makes a toolbar button with an object name and an image from the plugin's image set. Its
    // click is wired to a member handler that takes no arguments.
    const auto tool = [this](const char* name, const char* glyph, void (TfrmCsoportMain::*handler)()) {
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(name);
        b->setIcon(QIcon(deptImage(glyph)));
        toolBar_->addWidget(b);
        connect(b, &QToolButton::clicked, this, handler);
        return b;
    };
    tool("btnUsed", "ANYITEM", &TfrmCsoportMain::btnUsedClick);
    tool("btnExpand", "EXPAND", &TfrmCsoportMain::btnExpandClick);
    tool("btnCollaps", "COLLAPS", &TfrmCsoportMain::btnCollapsClick);
    toolBar_->addSeparator();
    tool("btnUpdate", "REFRESH", &TfrmCsoportMain::mnuUpdateClick);
    toolBar_->addSeparator();

    auto* lblView = new QLabel(toolBar_);
    lblView->setObjectName("lblView");
    cbView_ = new QComboBox(toolBar_);
    cbView_->setObjectName("cbView");
    lblView->setBuddy(cbView_);
    toolBar_->addWidget(lblView);
    toolBar_->addWidget(cbView_);
    // activated fires only on a user's choice, so setting cbView_'s index from code does not call
    // setViewStyle again.
    connect(cbView_, &QComboBox::activated, this, [this](int i) { setViewStyle(static_cast<UnitView>(i)); });
    toolBar_->addSeparator();

    auto* lblSearch = new QLabel(toolBar_);
    lblSearch->setObjectName("lblSearch");
    edFind_ = new QLineEdit(toolBar_);
    edFind_->setObjectName("ed_find");
    edFind_->setMaximumWidth(140);
    lblSearch->setBuddy(edFind_);
    toolBar_->addWidget(lblSearch);
    toolBar_->addWidget(edFind_);
    tool("btnFind", "FIND", &TfrmCsoportMain::btnFindClick);
    // Pressing Return in the search field runs the same search as the find button.
    connect(edFind_, &QLineEdit::returnPressed, this, &TfrmCsoportMain::btnFindClick);

    lblFilter_ = new QLabel("&Szűrés", toolBar_);
    lblFilter_->setObjectName("lblFilter");
    cbFilter_ = new QComboBox(toolBar_);
    cbFilter_->setObjectName("cbFilter");
    lblFilter_->setBuddy(cbFilter_);
    toolBar_->addSeparator();
    // The widget actions get object names so the constructor can find them and hide them when
    // oneSys is off.
    toolBar_->addWidget(lblFilter_)->setObjectName("lblFilterAction");
    toolBar_->addWidget(cbFilter_)->setObjectName("cbFilterAction");
}

// Applies the table to the window, titles each menu by looking up its object name, then rebuilds
// cbView_ from the cbView word lines, one item per view style. Clearing cbView_ drops its current
// index, so a view must be chosen again after this runs.
void TfrmCsoportMain::applyWords()
{
    const WordTable& w = csoportWords();
    w.apply(this, s_.languageIndex);
    for (QMenu* m : menu_->findChildren<QMenu*>())
        if (auto t = w.find(m->objectName().toStdString(), s_.languageIndex))
            m->setTitle(QString::fromStdString(*t));
    const std::vector<std::string> views = wordLines(w, "cbView", s_.languageIndex);
    cbView_->clear();
    for (const std::string& v : views)
        cbView_->addItem(QString::fromStdString(v));
}

// The kind's enum value indexes the three keys, so UnitKind must stay within 0 to 2, in the order
// extensions, PINs and trunks.
std::vector<std::string> TfrmCsoportMain::captionsOf(UnitKind kind) const
{
    static const char* keys[] = {"@cExtField", "@cPinField", "@cCoField"};
    return wordLines(csoportWords(), keys[static_cast<int>(kind)], s_.languageIndex);
}

// ---- settings of the window -------------------------------------------------------------

void TfrmCsoportMain::readIni()
{
    // Missing keys fall back to a 803 by 428 window centred in the primary screen's available
    // area, or in 1024 by 768 at the origin when there is no screen. For a 1920 by 1040 area at
    // 0,0 this gives left 558 and top 306.
    const IniFile ini(iniPath(s_.programFolder));
    const QRect screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = ini.readInteger(kIniSection, "FormWidth", 803);
    const int height = ini.readInteger(kIniSection, "FormHeight", 428);
    const int left = ini.readInteger(kIniSection, "FormLeft", screen.x() + (screen.width() - width) / 2);
    const int top = ini.readInteger(kIniSection, "FormTop", screen.y() + (screen.height() - height) / 2);
    setGeometry(left, top, width, height);
    const int sep = ini.readInteger(kIniSection, "ViewSep", 225);
    // The list pane gets the remaining width less the 4-pixel handle, and never less than 50. A
    // width of 803 with a separator of 225 gives 574.
    splitter_->setSizes({sep, std::max(50, width - sep - 4)});
    // An out-of-range stored view type is clamped into the four styles 0 to 3.
    const int viewTyp = std::clamp(ini.readInteger(kIniSection, "ViewTyp", 0), 0, 3);
    setViewStyle(static_cast<UnitView>(viewTyp));
    // The stored kind overrides the one passed in the settings, and formActivate later checks its
    // button and menu item.
    s_.unitKind = unitKindOf(ini.readInteger(kIniSection, "ActUnit", static_cast<int>(s_.unitKind)));
    sortOnId_->setChecked(ini.readInteger(kIniSection, "SortOnID", 0) == 1);
    // If both flags are stored as 1, sorting on ID wins.
    sortOnName_->setChecked(!sortOnId_->isChecked() && ini.readInteger(kIniSection, "SortOnName", 0) == 1);
    sortReverse_->setChecked(ini.readInteger(kIniSection, "ReverseSort", 0) == 1);
    // Reverse sort is offered only while a sort key is on, but its stored check is kept even while
    // the action is disabled.
    sortReverse_->setEnabled(sortOnId_->isChecked() || sortOnName_->isChecked());
}

void TfrmCsoportMain::writeIni()
{
    IniFile ini(iniPath(s_.programFolder));
    const QRect g = geometry();
    ini.writeInteger(kIniSection, "FormTop", g.y());
    ini.writeInteger(kIniSection, "FormLeft", g.x());
    ini.writeInteger(kIniSection, "FormHeight", g.height());
    ini.writeInteger(kIniSection, "FormWidth", g.width());
    // The first splitter size is the tree pane's width, or 225 when the splitter reports no sizes.
    ini.writeInteger(kIniSection, "ViewSep", splitter_->sizes().value(0, 225));
    // readIni reads this index back through its 0 to 3 clamp, so an index of -1 returns as 0.
    ini.writeInteger(kIniSection, "ViewTyp", cbView_->currentIndex());
    ini.writeInteger(kIniSection, "ActUnit", static_cast<int>(s_.unitKind));
    ini.writeInteger(kIniSection, "SortOnID", sortOnId_->isChecked() ? 1 : 0);
    ini.writeInteger(kIniSection, "SortOnName", sortOnName_->isChecked() ? 1 : 0);
    ini.writeInteger(kIniSection, "ReverseSort", sortReverse_->isChecked() ? 1 : 0);
}

// ---- opening and closing ----------------------------------------------------------------

void TfrmCsoportMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // formActivate runs on the first show only, so hiding and showing the window again neither
    // rechecks the kind nor reloads the tree.
    if (!activated_) {
        activated_ = true;
        formActivate();
    }
}

void TfrmCsoportMain::formActivate()
{
    setCaption();
    const int k = static_cast<int>(s_.unitKind);
    // s_.unitKind indexes the button and menu arrays, so it must be in 0 to 2 here.
    kindButtons_[k]->setChecked(true);
    kindItems_[k]->setChecked(true);
    RefreshTree(true);
}

void TfrmCsoportMain::setCaption()
{
    setWindowTitle(QString::fromStdString(word("@cFormCapt") + word(kindInfo(s_.unitKind).captionWord)));
}

void TfrmCsoportMain::done(int result)
{
    // While running_ is set, any close request is dropped and the window stays open.
    if (running_)
        return;
    // closed_ makes the saving and clearing below run once, even if done is called again.
    if (!closed_) {
        closed_ = true;
        try {
            writeIni();
        } catch (const std::exception& e) {
            showError(e.what());
        }
        try {
            Database site(s_.siteDataPath);
            // If no default group is left, closing puts one back, after telling the user.
            if (!hasDefaultGroup(site)) {
                showMessage(word("@cNincsUres"));
                insertDefaultGroup(site, s_.site.sysName);
            }
        } catch (const std::exception& e) {
            showError(e.what());
        }
        // Blocking the tree's signals lets it be cleared without currentItemChanged calling
        // TVChange on a closing window.
        const QSignalBlocker block(tv_);
        tv_->clear();
        // The model is emptied as well, keeping the current kind.
        model_->setRows({}, s_.unitKind, {});
    }
    QDialog::done(result);
}

void TfrmCsoportMain::mnuSelAllClick()
{
    listView_->selectAll();
    // Focus goes to whichever list view is currently shown, and the list is marked as the pane
    // that commands act on.
    listView_->current()->setFocus();
    setListFocus(true);
}

bool TfrmCsoportMain::eventFilter(QObject* watched, QEvent* event)
{
    // A Delete key press with no modifiers, in the tree or in either list view, marks that pane
    // and runs the delete command. Ctrl+Del reaches the same handler through the menu shortcut.
    // The event is consumed, so the view never handles the key itself.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        setListFocus(watched != tv_);
        mnuDelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv::dept
