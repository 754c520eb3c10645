// TfrmCsoportMain: the group tree and the unit list: building, ordering, selecting, dropping.
#include "plugins/dept/ui/csoportmain.h"

#include "platform/gui/busycursor.h"
#include "plugins/dept/ui/csoportwords.h"
#include "plugins/dept/ui/unitlistmodel.h"
#include "plugins/dept/ui/unitlistview.h"

#include "common/clock.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <QToolButton>

namespace klv::dept {

namespace {

// Kept while the host keeps the library loaded: the list's sort column and direction.
int sortColumn = 0;
// Starts at 1 because sortList negates it before use, so the first sort goes with -1. Being at
// namespace scope, it and sortColumn are shared by every TfrmCsoportMain window.
int sortSign = 1;

}  // namespace

// ---- the tree -------------------------------------------------------------------------------

GroupNode* TfrmCsoportMain::selectedNode()
{
    // Maps the widget's current code back to its node in tree_, so callers read and write the
    // model node whose count and children the other methods use. With no current code the result
    // is null.
    const auto code = tv_->selectedCode();
    return code ? findGroup(tree_, *code) : nullptr;
}

void TfrmCsoportMain::showSortedTree(const std::string& select)
{
    const GroupSort sort = sortOnName_->isChecked() ? GroupSort::ByName
        : sortOnId_->isChecked()                    ? GroupSort::ByCode
                                                    : GroupSort::None;
    // The model is sorted first and the widget is rebuilt from it, so the selection has to be set
    // again below.
    sortGroupTree(tree_, sort, sortReverse_->isChecked());
    tv_->showTree(tree_);
    // When select names no item, the first top-level group is taken instead, so some group is
    // current whenever the tree has groups.
    if (tv_->itemOf(select))
        tv_->selectCode(select);
    else if (tv_->topLevelItemCount() > 0)
        tv_->setCurrentItem(tv_->topLevelItem(0));
    TVChange();
}

void TfrmCsoportMain::RefreshTree(bool rebuild)
{
    BusyCursor busy;
    try {
        Database site(s_.siteDataPath);
        if (rebuild)
            tree_ = buildGroupTree(site, s_.unitKind);
        else
            refreshCounts(site, tree_, s_.unitKind);
    } catch (const std::exception& e) {
        // The error is shown and the method goes on, so the tree is redrawn from whatever tree_
        // holds after the failed step.
        showError(e.what());
    }
    listStale_ = true;
    // Selects the first top-level group, not the one selected before the refresh. Since listStale_
    // is set, the TVChange inside showSortedTree refills the list even if that group was already
    // shown.
    showSortedTree(tree_.empty() ? std::string() : tree_.front().kod);
}

void TfrmCsoportMain::TVChange()
{
    if (tv_->topLevelItemCount() == 0)
        return;
    if (!tv_->currentItem()) {
        tv_->setCurrentItem(tv_->topLevelItem(0));
        return;
    }
    const auto code = tv_->selectedCode();
    // Compares with the state FillUnitList recorded: moving to another group always refills, while
    // re-selecting the shown group with kind and view unchanged does nothing.
    if (!listStale_ && code == shownGroup_ && s_.unitKind == shownKind_ && listView_->view() == shownView_)
        return;
    FillUnitList();
}

void TfrmCsoportMain::FillUnitList()
{
    const auto code = tv_->selectedCode();
    if (!code)
        return;
    BusyCursor busy;
    // The shown state is recorded before the query, so a failed query still counts as shown.
    // TVChange will not retry it for the same group, kind and view until listStale_ is set again.
    shownGroup_ = code;
    shownKind_ = s_.unitKind;
    shownView_ = listView_->view();
    listStale_ = false;
    std::vector<UnitRow> rows;
    try {
        Database site(s_.siteDataPath);
        UnitListQuery q;
        q.kind = s_.unitKind;
        q.group = *code;
        q.nodeFilter = s_.site.nodeFilter;
        q.extWatch = s_.site.extWatch;
        q.now = Clock::now();
        rows = unitList(site, q);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    const int count = static_cast<int>(rows.size());
    model_->setRows(std::move(rows), s_.unitKind, captionsOf(s_.unitKind));
    model_->setView(listView_->view());
    listView_->setColumnWidths();
    // The group's count is set from the rows actually listed and its label rewritten, so label and
    // list agree even if the stored count differed.
    if (GroupNode* node = selectedNode()) {
        node->count = count;
        GroupTreeWidget::setNodeText(tv_->currentItem(), *node);
    }
    setListFocus(!tv_->hasFocus());
    updateStatus();
}

void TfrmCsoportMain::refreshAfterUnitChange()
{
    try {
        Database site(s_.siteDataPath);
        refreshCounts(site, tree_, s_.unitKind);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    for (QTreeWidgetItem* item : tv_->allItems())
        if (GroupNode* node = findGroup(tree_, *GroupTreeWidget::codeOf(item)))
            GroupTreeWidget::setNodeText(item, *node);
    // If no group is selected FillUnitList returns early without clearing this flag, so the next
    // TVChange refills the list.
    listStale_ = true;
    FillUnitList();
}

void TfrmCsoportMain::setListFocus(bool list)
{
    listFocus_ = list;
    updateDeleteEnabled();
}

void TfrmCsoportMain::updateDeleteEnabled()
{
    bool enabled = true;
    // With list focus delete acts on units and stays enabled. With tree focus only a selected
    // group with no subgroups and no units qualifies, so a group with count 3 or with one child
    // disables it.
    if (!listFocus_) {
        const GroupNode* node = selectedNode();
        enabled = node && node->children.empty() && node->count <= 0;
    }
    for (QAction* a : deleteActions_)
        a->setEnabled(enabled);
}

void TfrmCsoportMain::updateStatus()
{
    const int selected = static_cast<int>(listView_->selectedRows().size());
    status_->showMessage(QString::number(selected) + "/" + QString::number(model_->rowCount())
                         + QString::fromStdString(word("@cSelected")));
}

void TfrmCsoportMain::ListView1EndDrag(const std::string& targetCode)
{
    const std::vector<std::string> keys = selectedUnits();
    if (keys.empty())
        return;
    try {
        Database site(s_.siteDataPath);
        moveUnits(site, s_.unitKind, keys, targetCode);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // Runs even after a failed move, so counts and list show what the database holds afterwards.
    refreshAfterUnitChange();
}

void TfrmCsoportMain::TVEndDrag(const std::string& code, const std::string& targetCode, GroupPlacement placement)
{
    std::string parent;
    // Only the new parent is worked out: Before puts the group under the target's parent. A
    // top-level target, or one missing from the widget, gives the empty parent, as TopLevelEnd
    // does.
    switch (placement) {
    case GroupPlacement::LastChild:
        parent = targetCode;
        break;
    case GroupPlacement::Before:
        if (QTreeWidgetItem* target = tv_->itemOf(targetCode))
            parent = target->parent() ? GroupTreeWidget::codeOf(target->parent()).value_or("") : std::string();
        break;
    case GroupPlacement::TopLevelEnd:
        break;
    }
    try {
        Database site(s_.siteDataPath);
        // A refused move returns before anything is rebuilt, leaving tree and view as they were.
        if (moveGroup(site, code, parent) == GroupMove::Refused)
            return;
        tree_ = buildGroupTree(site, s_.unitKind);
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    showSortedTree(code);
}

void TfrmCsoportMain::btnUsedClick()
{
    for (QTreeWidgetItem* item : tv_->allItems()) {
        const GroupNode* node = findGroup(tree_, *GroupTreeWidget::codeOf(item));
        if (node && node->count > 0)
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                p->setExpanded(true);
    }
}

void TfrmCsoportMain::btnExpandClick() { tv_->expandAll(); }

void TfrmCsoportMain::btnCollapsClick() { tv_->collapseAll(); }

void TfrmCsoportMain::mnuSortOnIDClick()
{
    if (sortOnId_->isChecked())
        sortOnName_->setChecked(false);
    sortReverse_->setEnabled(sortOnId_->isChecked() || sortOnName_->isChecked());
    showSortedTree(tv_->selectedCode().value_or(""));
}

void TfrmCsoportMain::mnuSortOnNameClick()
{
    if (sortOnName_->isChecked())
        sortOnId_->setChecked(false);
    sortReverse_->setEnabled(sortOnId_->isChecked() || sortOnName_->isChecked());
    showSortedTree(tv_->selectedCode().value_or(""));
}

void TfrmCsoportMain::mnuSortReverseClick() { showSortedTree(tv_->selectedCode().value_or("")); }

// ---- kind, view, list -----------------------------------------------------------------------

void TfrmCsoportMain::setUnitKind(UnitKind kind)
{
    const int k = static_cast<int>(kind);
    // The enum value indexes both the toolbar buttons and the menu items, so both arrays must
    // follow UnitKind's order. Both are checked even for an unchanged kind to keep them in step.
    kindButtons_[k]->setChecked(true);
    kindItems_[k]->setChecked(true);
    if (kind == s_.unitKind && activated_)
        return;
    s_.unitKind = kind;
    setCaption();
    if (activated_)
        RefreshTree(false);
}

void TfrmCsoportMain::setViewStyle(UnitView view)
{
    const int v = static_cast<int>(view);
    cbView_->setCurrentIndex(v);
    viewItems_[v]->setChecked(true);
    listView_->setView(view);
    model_->setView(view);
    if (activated_)
        TVChange();
}

void TfrmCsoportMain::sortList(int column)
{
    // The direction flips on every call, whichever column is clicked: clicking column 2 twice
    // sorts it -1 then +1, and a following click on column 3 sorts it -1.
    sortSign = -sortSign;
    sortColumn = column;
    model_->sortBy(sortColumn, sortSign);
}

std::vector<std::string> TfrmCsoportMain::selectedUnits() const
{
    std::vector<std::string> keys;
    for (int row : listView_->selectedRows())
        if (const UnitRow* r = model_->row(row))
            keys.push_back(r->key);
    return keys;
}

std::vector<ChosenUnit> TfrmCsoportMain::chosenUnits() const
{
    std::vector<ChosenUnit> units;
    for (int row : listView_->selectedRows())
        if (const UnitRow* r = model_->row(row))
            units.push_back({r->key, r->rowId});
    return units;
}

void TfrmCsoportMain::selectUnit(const std::string& key)
{
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->row(i)->key == key) {
            listView_->selectRow(i);
            return;
        }
}

}  // namespace klv::dept
