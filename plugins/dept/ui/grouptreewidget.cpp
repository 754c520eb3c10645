/*
 * Tree of cost-centre groups, with each item holding its group code in the user role and showing
 * the code, name and count. showTree rebuilds the whole tree from a GroupTree and keeps the groups
 * that were expanded still expanded, matched by code. A drag carries either a group code under its
 * own MIME type or units under kUnitsMime. A drop never changes the tree itself; it emits
 * unitsDropped or groupDropped so the window can act and rebuild. focused is emitted whenever the
 * tree gains focus.
 */
#include "plugins/dept/ui/grouptreewidget.h"

#include "plugins/dept/ui/deptimages.h"
#include "plugins/dept/ui/unitlistmodel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

#include <algorithm>

namespace klv::dept {

namespace {

// A format of its own keeps dragged groups apart from dragged units.
constexpr const char* kGroupMime = "application/x-kalvora-group";
constexpr int kCodeRole = Qt::UserRole;

// A null MIME object and any other format are refused.
bool accepted(const QMimeData* mime) { return mime && (mime->hasFormat(kUnitsMime) || mime->hasFormat(kGroupMime)); }

}  // namespace

GroupTreeWidget::GroupTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("TV");
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long name is shown whole and the tree scrolls sideways, instead of ending in "…".
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void GroupTreeWidget::setNodeText(QTreeWidgetItem* item, const GroupNode& node)
{
    // For example, code "12", name "Sales" and count 3 show as "[12] Sales (3)". An inactive group
    // is grey, and an empty brush restores the default colour.
    item->setText(0,
                  QString::fromStdString("[" + node.kod + "] " + node.nev + " (" + std::to_string(node.count) + ")"));
    item->setForeground(0, node.aktiv ? QBrush() : QBrush(Qt::gray));
}

void GroupTreeWidget::showTree(const GroupTree& tree)
{
    // The expanded codes are collected before clear() deletes the items.
    std::vector<std::string> expanded;
    for (QTreeWidgetItem* item : allItems())
        if (item->isExpanded())
            expanded.push_back(*codeOf(item));
    // The blocker silences the signals that clearing and refilling would emit, until the function
    // returns.
    const QSignalBlocker block(this);
    clear();
    addNodes(nullptr, tree, expanded);
}

void GroupTreeWidget::addNodes(QTreeWidgetItem* parent, const GroupTree& nodes,
                               const std::vector<std::string>& expanded)
{
    // The group icon is drawn once and shared by every item.
    static const QIcon groupIcon(deptImage("GROUP"));
    for (const GroupNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setData(0, kCodeRole, QString::fromStdString(node.kod));
        item->setIcon(0, groupIcon);
        setNodeText(item, node);
        addNodes(item, node.children, expanded);
        // A code that was expanded but is no longer in the tree is simply dropped.
        if (std::find(expanded.begin(), expanded.end(), node.kod) != expanded.end())
            item->setExpanded(true);
    }
}

std::optional<std::string> GroupTreeWidget::codeOf(const QTreeWidgetItem* item)
{
    if (!item)
        return std::nullopt;
    // A null item gives no code; every real item gives its stored code, converted back from
    // QString.
    return item->data(0, kCodeRole).toString().toStdString();
}

std::vector<QTreeWidgetItem*> GroupTreeWidget::allItems() const
{
    std::vector<QTreeWidgetItem*> items;
    // The iterator visits every item, collapsed or not, in depth-first preorder. It needs a
    // non-const tree, hence the const_cast.
    for (QTreeWidgetItemIterator it(const_cast<GroupTreeWidget*>(this)); *it; ++it)
        items.push_back(*it);
    return items;
}

QTreeWidgetItem* GroupTreeWidget::itemOf(const std::string& code) const
{
    const std::vector<QTreeWidgetItem*> items = allItems();
    // The search runs from the end, so if a code appears twice the later one in preorder is
    // returned.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (codeOf(*it) == code)
            return *it;
    return nullptr;
}

std::optional<std::string> GroupTreeWidget::selectedCode() const { return codeOf(currentItem()); }

void GroupTreeWidget::selectCode(const std::string& code)
{
    if (QTreeWidgetItem* item = itemOf(code)) {
        // The ancestors are expanded first so that the item is visible when it is selected and
        // scrolled to. An unknown code does nothing.
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        setCurrentItem(item);
        scrollToItem(item);
    }
}

// Only the group format is offered for drags that start in this tree.
QStringList GroupTreeWidget::mimeTypes() const { return {QString::fromLatin1(kGroupMime)}; }

QMimeData* GroupTreeWidget::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    auto* mime = new QMimeData;
    // Only the first item is carried, which fits single selection. An empty list gives a MIME
    // object with no data.
    if (!items.isEmpty())
        mime->setData(kGroupMime, QByteArray::fromStdString(codeOf(items.front()).value_or("")));
    return mime;
}

void GroupTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (accepted(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (accepted(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupTreeWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPoint pos = event->position().toPoint();
    // The target is null when the drop lands on empty space.
    QTreeWidgetItem* target = itemAt(pos);
    // The items are rebuilt by the window; Qt must not move or remove anything itself.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (mime->hasFormat(kUnitsMime)) {
        // Units dropped on empty space are ignored.
        if (target)
            emit unitsDropped(*codeOf(target));
        return;
    }
    if (!mime->hasFormat(kGroupMime))
        return;
    const std::string dragged = mime->data(kGroupMime).toStdString();
    if (target) {
        // A drop left of the item's text, in its indent, places the group before the target; any
        // other drop makes it the target's last child.
        const bool onIndent = pos.x() < visualItemRect(target).left();
        emit groupDropped(dragged, *codeOf(target), onIndent ? GroupPlacement::Before : GroupPlacement::LastChild);
        return;
    }
    const std::vector<QTreeWidgetItem*> items = allItems();
    QTreeWidgetItem* last = nullptr;
    // Items under collapsed parents have no valid visual rectangle, so this finds the last item
    // actually shown.
    for (QTreeWidgetItem* item : items)
        if (!item->isHidden() && visualItemRect(item).isValid())
            last = item;
    // Only a drop below every shown item, or into an empty tree, moves the group to the end of the
    // top level; empty space anywhere else does nothing.
    if (!last || pos.y() > visualItemRect(last).bottom())
        emit groupDropped(dragged, {}, GroupPlacement::TopLevelEnd);
}

void GroupTreeWidget::focusInEvent(QFocusEvent* event)
{
    // The base handler runs first, then the window is told.
    QTreeWidget::focusInEvent(event);
    emit focused();
}

}  // namespace klv::dept
