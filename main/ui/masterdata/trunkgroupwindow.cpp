/*
 * Runs the trunk group window: a tree of groups on the left, each captioned with its port count,
 * and the current ports of the chosen group on the right. The tree is built from the site store on
 * first show, and each change of group lists that group's ports through TreeView1Change. side_
 * records which pane was entered last; new, properties, delete, import and export act on that
 * pane. counts_ maps group ids to port counts, taken from the store or from the ports just listed,
 * and feeds both the captions and whether a group may be deleted. Drops onto the tree are handled
 * in eventFilter and either move one group under a new parent or move ports into a group. Size,
 * position and view mode come from the ini file at construction and are written back in done.
 */
#include "main/ui/masterdata/trunkgroupwindow.h"

#include "common/timetext.h"
#include "main/core/masterdata/trunkports.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/keydragtree.h"
#include "main/ui/masterdata/trunkgroupdialog.h"
#include "main/ui/masterdata/windowparts.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/tableio/tableexport.h"
#include "platform/words/wordtable.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace klv {

const WordTable& coGroupWords()
{
    // Built once on first call. Keys are control names, "Name.Hint" for tooltips, or "@" keys for
    // messages; the multi-line values are split on newlines into the view combo, the list's column
    // titles and the two mode names.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Fővonal csoportok", "CO line groups", ""},
        {"lblcbView", "Nézet:", "View:", ""},
        {"lbled_find", "&Keresés:", "&Search", ""},
        {"btnFind.Hint", "Egység keresése", "Find unit", ""},
        {"btnCollaps.Hint", "Ágak bezárása", "Collapse all", ""},
        {"btnExpand.Hint", "Minden ág kibont", "Expand all", ""},
        {"btnUsed.Hint", "Egységet tartalmazó ágak kibontása", "Expand leafs with units only", ""},
        {"lblTreeView1", "Csoportok", "Groups", ""},
        {"lblListView1", "Portok", "Ports", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuImport", "Import <- TXT", "Import <- TXT", ""},
        {"mnuExport", "Export -> TXT", "Export -> TXT", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuEdit", "&Szerkeszt", "&Edit", ""},
        {"mnuNew", "Új...", "New...", ""},
        {"mnuProp", "&Tulajdonságok...", "&Properties...", ""},
        {"mnuSelAll", "&Mindent kijelöl", "Select &all", ""},
        {"mnuDel", "Törlés", "Delete", ""},
        {"mnuView", "&Nézet", "&View", ""},
        {"mnuLarge", "Nagy Ikonok", "Icons", ""},
        {"mnuSmall", "Kis Ikonok", "Small icons", ""},
        {"mnuList", "Lista", "List", ""},
        {"mnuReport", "Részletes", "Detail", ""},
        {"@cViews", "Nagy Ikonok\nKis Ikonok\nLista\nRészletes", "Icons\nSmall icons\nList\nDetail", ""},
        {"@cCoField", "Port\nHívószám\nMód\nMin.idő\nIdő levonás\nMax.idő\nElőfizetés",
         "Port\nPhone number\nMode\nMin.duration\nDur.discount\nMax.duration\nSubscription", ""},
        {"@cUzmod", "Becsült\nMért", "Calce'd\nReceived", ""},
        {"@cDelCapt", "Törlés", "Deleting", ""},
        {"@cDelConf", "Törli a kijelölt egység(ek)et ?", "Delete selected item(s) ?", ""},
        {"@cNotFound", "Nincs ilyen egység: ", "No such unit: ", ""},
        {"@cCycle", "Egy csoport nem kerülhet a saját ága alá: ", "A group can't go below itself: ", ""},
        {"@cGroupInUse", "Csak üres, alcsoport nélküli csoport törölhető !",
         "Only an empty group without subgroups can be deleted !", ""},
    });
    return table;
}

namespace {

// kIdRole holds a group id on tree items and the port key on list items. kGroupNameRole holds the
// tree caption without its count. kNumberRole holds the phone number that list captions are built
// from.
constexpr int kIdRole = Qt::UserRole;
constexpr int kGroupNameRole = Qt::UserRole + 1;
constexpr int kNumberRole = Qt::UserRole + 2;
constexpr int kRowRole = Qt::UserRole + 3;  // the port's current row listed
// Ini section for this window's size, position and view mode.
constexpr const char* kSection = "COGRP";

}  // namespace

TfrmCoGroup::TfrmCoGroup(MainSettings& settings, TableTransfer& transfer, RightProof<rights::CoGroup> right,
                         QWidget* parent)
    : QDialog(parent), main_(settings), transfer_(transfer), right_(right)
{
    setObjectName("frmCoGroup");
    setModal(true);
    buildForm();
    coGroupWords().apply(this, main_.LanguageIndex);
    // The literal sizes are used when the ini has no value. The stored view is clamped to the four
    // views 0 to 3, so a bad entry cannot index past the combo or the view menu.
    const IniFile ini(main_.ExeDir + kIniFileName);
    resize(ini.readInteger(kSection, "frmWidth", 644), ini.readInteger(kSection, "frmHeight", 353));
    move(ini.readInteger(kSection, "frmLeft", 263), ini.readInteger(kSection, "frmTop", 153));
    setView(std::clamp(ini.readInteger(kSection, "IconView", 0), 0, 3));
}

TfrmCoGroup::~TfrmCoGroup() = default;

std::string TfrmCoGroup::msg(std::string_view key) const { return coGroupWords().text(key, main_.LanguageIndex); }

void TfrmCoGroup::run(const std::function<void()>& handler)
{
    runGuarded(coGroupWords(), main_.LanguageIndex, handler);
}

void TfrmCoGroup::buildForm()
{
    const int lang = main_.LanguageIndex;
    const WordTable& words = coGroupWords();
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    menuItem(file, "mnuImport", words, lang, [this] { mnuImportClick(); });
    menuItem(file, "mnuExport", words, lang, [this] { mnuExportClick(); });
    file->addSeparator();
    menuItem(file, "mnuExit", words, lang, [this] { close(); });
    // Two passes with the same four commands: the first fills the Edit menu, the second, with
    // nullptr, creates PopupMenu1 and fills it. The menu bar and the right-click menu therefore
    // offer the same commands.
    for (QMenu* menu : {bar->addMenu("mnuEdit"), static_cast<QMenu*>(nullptr)}) {
        QMenu* target = menu ? menu : (PopupMenu1 = new QMenu(this));
        if (menu)
            menu->setObjectName("mnuEdit");
        else
            PopupMenu1->setObjectName("PopupMenu1");
        menuItem(target, "mnuNew", words, lang, [this] { mnuNewClick(); });
        menuItem(target, "mnuProp", words, lang, [this] { mnuPropClick(); });
        menuItem(target, "mnuSelAll", words, lang, [this] { mnuSelAllClick(); });
        menuItem(target, "mnuDel", words, lang, [this] { mnuDelClick(); });
    }
    QMenu* view = bar->addMenu("mnuView");
    view->setObjectName("mnuView");
    auto* views = new QActionGroup(this);
    int index = 0;
    for (const char* name : {"mnuLarge", "mnuSmall", "mnuList", "mnuReport"}) {
        // index is captured by value, so each action keeps its own view number 0 to 3 in the same
        // order as the "@cViews" combo.
        QAction* a = menuItem(view, name, words, lang, [this, index] { setView(index); });
        a->setCheckable(true);
        views->addAction(a);
        ++index;
    }

    cbView = makeNamed<QComboBox>(this, "cbView");
    cbView->addItems(words.qtext("@cViews", lang).split('\n'));
    ed_find = makeNamed<QLineEdit>(this, "ed_find");
    const auto tool = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = makeNamed<QToolButton>(this, name);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };
    btnFind = tool("btnFind", QStyle::SP_FileDialogContentsView);
    btnCollaps = tool("btnCollaps", QStyle::SP_ArrowUp);
    btnExpand = tool("btnExpand", QStyle::SP_ArrowDown);
    btnUsed = tool("btnUsed", QStyle::SP_FileDialogDetailedView);

    TreeView1 = makeNamed<KeyDragTree>(this, "TreeView1", kIdRole);
    TreeView1->setHeaderHidden(true);
    TreeView1->setDragEnabled(true);
    TreeView1->setAcceptDrops(true);
    TreeView1->viewport()->setAcceptDrops(true);
    TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView1->setDefaultDropAction(Qt::MoveAction);
    // Drops on a tree arrive at its viewport, so filtering the viewport lets eventFilter decide
    // every drag and drop before the tree's own handling.
    TreeView1->viewport()->installEventFilter(this);
    ListView1 = makeNamed<KeyDragTree>(this, "ListView1", kIdRole);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setDragEnabled(true);
    // The list only starts drags; its ports are dropped onto groups in the tree.
    ListView1->setDragDropMode(QAbstractItemView::DragOnly);
    ListView1->setSortingEnabled(true);
    ListView1->sortByColumn(0, Qt::AscendingOrder);
    ListView1->setHeaderLabels(words.qtext("@cCoField", lang).split('\n'));
    for (QTreeWidget* w : {TreeView1, ListView1}) {
        w->installEventFilter(this);
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // Right click and double click first set side_ to the clicked pane, so the popup's
        // commands and properties act on that pane.
        connect(w, &QTreeWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            enterSide(w == TreeView1 ? Side::Tree : Side::List);
            PopupMenu1->exec(w->viewport()->mapToGlobal(at));
        });
        connect(w, &QTreeWidget::itemDoubleClicked, this, [this, w] {
            enterSide(w == TreeView1 ? Side::Tree : Side::List);
            run([this] { mnuPropClick(); });
        });
    }

    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(cbView));
    top->addWidget(cbView);
    top->addSpacing(12);
    top->addWidget(labelFor(ed_find));
    top->addWidget(ed_find);
    for (QToolButton* b : {btnFind, btnCollaps, btnExpand, btnUsed})
        top->addWidget(b);
    top->addStretch(1);
    splitter_ = new QSplitter(this);
    splitter_->setObjectName("Panel2");
    auto* left = new QWidget(splitter_);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(labelFor(TreeView1));
    leftLayout->addWidget(TreeView1);
    TreeView1->setParent(left);
    auto* right = new QWidget(splitter_);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(labelFor(ListView1));
    rightLayout->addWidget(ListView1);
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({200, 440});
    left->setMinimumWidth(50);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top);
    layout->addWidget(splitter_, 1);

    connect(cbView, &QComboBox::activated, this, [this](int v) { setView(v); });
    connect(btnFind, &QToolButton::clicked, this, [this] { run([this] { btnFindClick(); }); });
    connect(ed_find, &QLineEdit::returnPressed, this, [this] { run([this] { btnFindClick(); }); });
    connect(btnCollaps, &QToolButton::clicked, TreeView1, &QTreeWidget::collapseAll);
    connect(btnExpand, &QToolButton::clicked, TreeView1, &QTreeWidget::expandAll);
    // Expands the ancestors of every group whose known count is above zero, so each such group
    // becomes visible; the group itself stays collapsed.
    connect(btnUsed, &QToolButton::clicked, this, [this] {
        for (const auto& [id, count] : counts_)
            if (count > 0)
                if (QTreeWidgetItem* item = groupItem(id))
                    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
                        up->setExpanded(true);
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { run([this] { TreeView1Change(); }); });
}

void TfrmCoGroup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The tree is built on the first show only; a later show keeps the tree and its selection.
    if (!shown_) {
        shown_ = true;
        run([this] { BuildTree(); });
    }
}

// Every way the dialog ends goes through done, so the geometry and view are saved on each close. A
// failing ini write is shown, and the dialog still closes.
void TfrmCoGroup::done(int result)
{
    try {
        IniFile ini(main_.ExeDir + kIniFileName);
        ini.writeInteger(kSection, "frmHeight", height());
        ini.writeInteger(kSection, "frmWidth", width());
        ini.writeInteger(kSection, "frmTop", y());
        ini.writeInteger(kSection, "frmLeft", x());
        ini.writeInteger(kSection, "IconView", view_);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    QDialog::done(result);
}

void TfrmCoGroup::BuildTree(std::optional<int> select)
{
    TrunkGroups store(main_.SiteDataPath);
    // The root is ensured before reading, with the site name, default package and prefix as its
    // values.
    store.ensureRoot(right_, main_.CurSysName, main_.SysDefSzolg, main_.SysPrk);
    counts_ = store.portCounts();
    // With signals blocked, clearing and refilling do not list ports for each passing current
    // item; TreeView1Change is called once at the end instead.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    addNodes(nullptr, groupTree(store.all()));
    refreshNodeTexts();
    TreeView1->sortItems(0, Qt::AscendingOrder);
    // The wanted group if it exists, otherwise the first top item. Example: select is 9 and group
    // 9 was deleted, so the first top group is shown.
    QTreeWidgetItem* chosen = select ? groupItem(*select) : nullptr;
    if (!chosen)
        chosen = TreeView1->topLevelItem(0);
    if (chosen) {
        for (QTreeWidgetItem* up = chosen->parent(); up; up = up->parent())
            up->setExpanded(true);
        TreeView1->setCurrentItem(chosen);
    }
    TreeView1Change();
    setView(view_);
}

void TfrmCoGroup::addNodes(QTreeWidgetItem* parent, const std::vector<TrunkGroupNode>& nodes)
{
    for (const TrunkGroupNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
        item->setData(0, kIdRole, node.group.id);
        // A group with an empty name shows the site's name.
        item->setData(0, kGroupNameRole, qstr(node.group.name.empty() ? main_.CurSysName : node.group.name));
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        addNodes(item, node.children);
    }
}

void TfrmCoGroup::refreshNodeTexts()
{
    QTreeWidgetItemIterator it(TreeView1);
    for (; *it; ++it) {
        const int id = (*it)->data(0, kIdRole).toInt();
        // Ids below 1 are counted under key 0, the same key that listPorts and deleteEnabled use;
        // a group without an entry shows 0.
        const auto count = counts_.find(id < 1 ? 0 : id);
        (*it)->setText(0,
                       QString("%1 (%2)")
                           .arg((*it)->data(0, kGroupNameRole).toString())
                           .arg(count == counts_.end() ? 0 : count->second));
    }
}

QTreeWidgetItem* TfrmCoGroup::groupItem(int id) const
{
    // A linear walk over every item in the tree; the first item with the id is returned, and
    // nullptr if no item has it.
    QTreeWidgetItemIterator it(TreeView1);
    for (; *it; ++it)
        if ((*it)->data(0, kIdRole).toInt() == id)
            return *it;
    return nullptr;
}

std::optional<int> TfrmCoGroup::selectedGroup() const
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return std::nullopt;
    return item->data(0, kIdRole).toInt();
}

std::vector<std::string> TfrmCoGroup::selectedPorts() const
{
    std::vector<std::string> ports;
    for (QTreeWidgetItem* item : ListView1->selectedItems())
        ports.push_back(text(item->data(0, kIdRole).toString()));
    return ports;
}

void TfrmCoGroup::TreeView1Change()
{
    if (const auto group = selectedGroup())
        listPorts(*group);
    else
        ListView1->clear();
    evaluateDelete();
}

// Sorting is switched off while filling and back on at the end, so the list is sorted once rather
// than on each insert.
void TfrmCoGroup::listPorts(int group)
{
    const std::vector<TrunkPort> ports = TrunkPorts(main_.SiteDataPath).current(group);
    const QStringList modes = coGroupWords().qtext("@cUzmod", main_.LanguageIndex).split('\n');
    ListView1->setSortingEnabled(false);
    ListView1->clear();
    for (const TrunkPort& p : ports) {
        auto* item = new QTreeWidgetItem(ListView1);
        item->setData(0, kIdRole, qstr(p.port));
        item->setData(0, kNumberRole, qstr(p.number));
        item->setData(0, kRowRole, QVariant::fromValue<qlonglong>(p.rowId));
        item->setText(1, qstr(p.number));
        // Index 1 for metered ports, 0 otherwise. value gives an empty text if the translation has
        // fewer lines.
        item->setText(2, modes.value(p.metered ? 1 : 0));
        item->setText(3, qstr(SecToTimeStr(p.minTime)));
        item->setText(4, qstr(SecToTimeStr(p.deduction)));
        item->setText(5, qstr(SecToTimeStr(p.maxTime)));
        item->setText(6, QString::number(p.subscription));
        item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    }
    // The count follows the ports just listed, so this group's caption matches the list even when
    // counts_ was out of date.
    counts_[group < 1 ? 0 : group] = static_cast<int>(ports.size());
    refreshNodeTexts();
    setView(view_);
    ListView1->setSortingEnabled(true);
}

void TfrmCoGroup::setView(int view)
{
    view_ = view;
    {
        const QSignalBlocker block(cbView);
        cbView->setCurrentIndex(view);
    }
    // The view actions share an exclusive action group, so checking one unchecks the others.
    if (QMenu* menu = findChild<QMenu*>("mnuView"))
        if (QAction* a = menu->actions().value(view))
            a->setChecked(true);
    // Only the detail view (3) shows columns 1 to 6. The other views show column 0 alone,
    // captioned "[port] number" so the number stays visible.
    const bool detail = view == 3;
    for (int c = 1; c < 7; ++c)
        ListView1->setColumnHidden(c, !detail);
    ListView1->setIconSize(view == 0 ? QSize(32, 32) : QSize(16, 16));
    // A sorted list would move its items while their captions change.
    const bool sorted = ListView1->isSortingEnabled();
    ListView1->setSortingEnabled(false);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        const QString port = item->data(0, kIdRole).toString();
        item->setText(0, detail ? port : "[" + port + "] " + item->data(0, kNumberRole).toString());
    }
    ListView1->setSortingEnabled(sorted);
    // Each column as wide as its contents, and never narrower than its title.
    for (int c = 0; c < 7; ++c) {
        ListView1->resizeColumnToContents(c);
        ListView1->setColumnWidth(
            c, std::max(c < 6 ? ListView1->columnWidth(c) : 0, ListView1->header()->sectionSizeHint(c)));
    }
}

void TfrmCoGroup::enterSide(Side side)
{
    side_ = side;
    evaluateDelete();
}

// On the list side any selection allows delete. On the tree side only a current group without
// subgroups and with no ports may be deleted; a missing count counts as zero. Example: a group
// with count 2 gives false.
bool TfrmCoGroup::deleteEnabled() const
{
    if (side_ == Side::List)
        return !ListView1->selectedItems().isEmpty();
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item || item->childCount() > 0)
        return false;
    const int id = item->data(0, kIdRole).toInt();
    const auto count = counts_.find(id < 1 ? 0 : id);
    return count == counts_.end() || count->second == 0;
}

void TfrmCoGroup::evaluateDelete()
{
    const bool on = deleteEnabled();
    for (QAction* a : findChildren<QAction*>("mnuDel"))
        a->setEnabled(on);
    // On the list side, new and properties need a PortDialog callback; on the tree side they are
    // always enabled.
    const bool ports = static_cast<bool>(PortDialog);
    for (const char* name : {"mnuNew", "mnuProp"})
        for (QAction* a : findChildren<QAction*>(name))
            a->setEnabled(side_ == Side::Tree || ports);
}

void TfrmCoGroup::mnuNewClick()
{
    // On the list side the port dialog gets the chosen group's id as its only key (no key without
    // a group), and the list is refreshed when it returns true.
    if (side_ == Side::List) {
        std::vector<std::string> keys;
        if (const auto group = selectedGroup())
            keys.push_back(std::to_string(*group));
        if (PortDialog && PortDialog(keys, true, false))
            TreeView1Change();
        return;
    }
    // A new group is proposed under the current group, and the rebuilt tree selects it.
    TfrmCoGrpName dialog(main_, true, 0, selectedGroup(), right_, this);
    if (dialog.exec() == QDialog::Accepted)
        BuildTree(dialog.group().id);
}

void TfrmCoGroup::mnuPropClick()
{
    if (side_ == Side::List) {
        const std::vector<std::string> ports = selectedPorts();
        if (ports.empty() || !PortDialog)
            return;
        // The third argument is true when more than one port is chosen. After a change the whole
        // count map is read again, not only this group's count.
        if (PortDialog(ports, false, ports.size() > 1)) {
            counts_ = TrunkGroups(main_.SiteDataPath).portCounts();
            TreeView1Change();
        }
        return;
    }
    const auto group = selectedGroup();
    if (!group)
        return;
    TfrmCoGrpName dialog(main_, false, *group, std::nullopt, right_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A new parent means a new place in the tree, so the tree is rebuilt; otherwise only the
    // current item's caption is updated in place.
    if (dialog.parentChanged()) {
        BuildTree(*group);
    } else if (QTreeWidgetItem* item = TreeView1->currentItem()) {
        item->setData(0, kGroupNameRole, qstr(dialog.group().name.empty() ? main_.CurSysName : dialog.group().name));
        refreshNodeTexts();
    }
}

void TfrmCoGroup::mnuDelClick()
{
    // Checked again because the Delete key reaches this method whatever the menu's enabled state.
    if (!deleteEnabled())
        return;
    // The confirmation defaults to No.
    if (notify(msg("@cDelConf"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No, msg("@cDelCapt"))
        != MsgButton::Yes)
        return;
    if (side_ == Side::List) {
        // Each port by the row listed: of a port listed twice, the one chosen.
        std::vector<ShownUnit> chosen;
        for (QTreeWidgetItem* item : ListView1->selectedItems())
            chosen.push_back({text(item->data(0, kIdRole).toString()), item->data(0, kRowRole).toLongLong(),
                              text(item->data(0, kNumberRole).toString())});
        const std::vector<ShownUnit> gone = TrunkPorts(main_.SiteDataPath).remove(right_, chosen);
        TreeView1Change();
        // The units that remove hands back are named by key, comma-separated, in one warning.
        if (!gone.empty()) {
            std::string list;
            for (const ShownUnit& port : gone)
                list += (list.empty() ? "" : ", ") + port.key;
            showWarning(msg("@cRowGone") + list);
        }
        return;
    }
    const auto group = selectedGroup();
    if (!group)
        return;
    TrunkGroups(main_.SiteDataPath).remove(right_, *group);
    // Only an empty leaf gets this far, so deleting its item leaves the rest of the tree as it is,
    // with no rebuild.
    delete TreeView1->currentItem();
    TreeView1Change();
}

void TfrmCoGroup::mnuSelAllClick()
{
    ListView1->selectAll();
    ListView1->setFocus();
    // Selecting all moves side_ to the list, so a following delete or properties acts on the
    // ports.
    enterSide(Side::List);
}

void TfrmCoGroup::btnFindClick()
{
    const std::string sought = text(ed_find->text());
    const auto match = TrunkPorts(main_.SiteDataPath).find(sought);
    if (!match) {
        showMessage(msg("@cNotFound") + sought);
        return;
    }
    QTreeWidgetItem* item = groupItem(match->group);
    if (!item)
        return;
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    // Making the group current relists its ports through the currentItemChanged signal, so the
    // loop below searches the fresh list.
    TreeView1->setCurrentItem(item);
    TreeView1->scrollToItem(item);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* port = ListView1->topLevelItem(i);
        // Each match clears the selection first, so if the port is listed twice, the last row
        // found stays selected.
        if (port->data(0, kIdRole).toString() == qstr(match->port)) {
            ListView1->clearSelection();
            ListView1->setCurrentItem(port);
            port->setSelected(true);
            ListView1->scrollToItem(port);
        }
    }
}

void TfrmCoGroup::mnuExportClick()
{
    Database db(main_.SiteDataPath);
    // The ports table when the list side is active, the trunk group table otherwise.
    transfer_.Exportdbf(tableExportData(db, side_ == Side::List ? "pabx4.dbf" : kTrunkGroupTable), false);
}

void TfrmCoGroup::mnuImportClick()
{
    if (side_ == Side::List) {
        // Importing ports can change any group's count, so the tree is rebuilt and keeps the
        // chosen group.
        if (transfer_.Importdbf(right_, main_.SiteDataPath, "pabx4.dbf"))
            BuildTree(selectedGroup());
        return;
    }
    // A tree read from a file must not hold a loop: it would have no way up to a top group.
    const auto noLoops = [this](Database& db) {
        try {
            refuseGroupCycles(db);
        } catch (const Refused& r) {
            return msg(r.key()) + r.detail();
        }
        return std::string();
    };
    if (transfer_.Importdbf(right_, main_.SiteDataPath, kTrunkGroupTable, noLoops,
                            inWindowWords(trunkGroupImportRule(), [this](auto key) { return msg(key); })))
        BuildTree();
}

// On an item, the target becomes the parent. On its indent, the target's parent becomes the
// parent, so the group becomes the target's sibling, or a top group if the target is one. On empty
// space, the parent is -1. Example: a drop on the indent of a child of group 2 gives parent 2.
void TfrmCoGroup::dropGroup(int group, QTreeWidgetItem* target, DropPlace place)
{
    int parent = -1;
    if (place == DropPlace::OnItem && target)
        parent = target->data(0, kIdRole).toInt();
    else if (place == DropPlace::OnIndent && target)
        parent = target->parent() ? target->parent()->data(0, kIdRole).toInt() : -1;
    TrunkGroups(main_.SiteDataPath).setParent(right_, group, parent);
    BuildTree(group);
}

void TfrmCoGroup::dropPorts(const std::vector<std::string>& ports, QTreeWidgetItem* target)
{
    if (!target || ports.empty())
        return;
    const int group = target->data(0, kIdRole).toInt();
    TrunkPorts(main_.SiteDataPath).move(right_, ports, group);
    // Counts are read again for every group, because both the source groups and the target change.
    counts_ = TrunkGroups(main_.SiteDataPath).portCounts();
    TreeView1Change();
}

bool TfrmCoGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1 || watched == ListView1) {
        // Focus decides which pane the menu commands act on.
        if (event->type() == QEvent::FocusIn)
            enterSide(watched == TreeView1 ? Side::Tree : Side::List);
        // Delete is consumed here, so the tree's or list's own key handling never sees it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            enterSide(watched == TreeView1 ? Side::Tree : Side::List);
            run([this] { mnuDelClick(); });
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (watched != TreeView1->viewport())
        return QDialog::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    auto* e = static_cast<QDropEvent*>(event);
    const QPoint at = e->position().toPoint();
    QTreeWidgetItem* target = TreeView1->itemAt(at);
    // Only groups of this tree and ports of this list are taken.
    const auto groups = TreeView1->draggedKeys(e->mimeData());
    const auto ports = groups ? std::nullopt : ListView1->draggedKeys(e->mimeData());
    if ((!groups || groups->size() != 1) && (!ports || ports->isEmpty())) {
        e->ignore();
        return true;
    }
    // Where on the tree: on an item's icon or text, on its indent, or on empty space.
    DropPlace place = DropPlace::Empty;
    if (target)
        place = at.x() < TreeView1->visualItemRect(target).x() ? DropPlace::OnIndent : DropPlace::OnItem;
    const int group = groups ? groups->front().toInt() : 0;
    // A group may not be dropped onto itself; ports are taken only when dropped onto a group item.
    const bool accepted = groups ? (place != DropPlace::OnItem || target->data(0, kIdRole).toInt() != group)
                                 : (target && place == DropPlace::OnItem);
    if (!accepted) {
        e->ignore();
        return true;
    }
    // Enter and move only accept the proposed action, so the cursor shows where a drop is allowed.
    if (type != QEvent::Drop) {
        e->acceptProposedAction();
        return true;
    }
    // IgnoreAction keeps Qt from carrying out its own move, which would remove the dragged items
    // from their source view; the store is changed below and the views are refreshed from it.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (groups) {
        // run is called during the event, so target is still the item found above.
        run([=, this] { dropGroup(group, target, place); });
    } else {
        std::vector<std::string> keys;
        for (const QString& port : *ports)
            keys.push_back(text(port));
        run([=, this] { dropPorts(keys, target); });
    }
    return true;
}

}  // namespace klv
