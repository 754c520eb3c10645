/*
 * Keeps two views of the same saved lists in one stacked widget: a four-column tree for the
 * details style and a list widget for the three icon styles. addList fills both views, and a
 * selection made in either one is copied to the other under a signal blocker, so that
 * selectionChanged is emitted once and the copy does not echo back. Sorting happens in the tree
 * only; refillIcons then rebuilds the icon list in the tree's new order and keeps the selection.
 * Each row holds its list name under kListNameRole, which is how rows in the two views are matched
 * and how names are read back.
 */
#include "main/ui/lists/savedlistview.h"
#include "platform/text/qtext.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace klv {

namespace {

// The role that holds the list name on tree rows and icon entries; names(), select() and the
// selection copies read it, never the shown text.
constexpr int kListNameRole = Qt::UserRole + 1;
// The tree property that sortBy sets and ListItem::operator< reads while sorting.
constexpr const char* kIgnoreCode = "klvIgnoreCode";

// A list's row: compared as case-sensitive text, the total right-aligned in 25 characters, the
// name from after its code when the view asks for it.
class ListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares by the tree's current sort column. For example, totals "9" and "100" become 24 and
    // 22 leading spaces plus the digits; a space sorts before a digit, so "9" comes first.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QTreeWidget* tree = treeWidget();
        // A row not yet in a tree compares by column 0.
        const int column = tree ? tree->sortColumn() : 0;
        QString a = text(column), b = other.text(column);
        if (column == 3) {
            a = a.rightJustified(25);
            b = b.rightJustified(25);
        } else if (column == 0 && tree && tree->property(kIgnoreCode).toBool()) {
            // With ignoreCode, "[12]Beta" compares as "Beta". A name with no "]" makes indexOf
            // return -1, so mid(0) compares the whole text.
            a = a.mid(a.indexOf(']') + 1);
            b = b.mid(b.indexOf(']') + 1);
        }
        // The comparison is case-sensitive, so "Z" sorts before "a".
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    }
};

}  // namespace

SavedListView::SavedListView(const QStringList& captions, QWidget* parent) : QStackedWidget(parent), captions_(captions)
{
    details_ = new QTreeWidget(this);
    details_->setObjectName("lvLists");
    details_->setColumnCount(4);
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setIconSize(QSize(16, 16));
    details_->setHeaderLabels(captions_);
    details_->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    details_->header()->setSectionsClickable(true);
    details_->header()->setSortIndicatorShown(false);
    icons_ = new QListWidget(this);
    icons_->setObjectName("lvIcons");
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    icons_->setWordWrap(true);
    addWidget(details_);
    addWidget(icons_);
    setCurrentWidget(details_);

    // The copy blocks the icon list's signals, so only this handler emits selectionChanged for one
    // user change.
    connect(details_, &QTreeWidget::itemSelectionChanged, this, [this] {
        copySelectionToIcons();
        emit selectionChanged();
    });
    connect(icons_, &QListWidget::itemSelectionChanged, this, [this] {
        copySelectionToDetails();
        emit selectionChanged();
    });
    connect(details_, &QTreeWidget::itemDoubleClicked, this, &SavedListView::activated);
    connect(icons_, &QListWidget::itemDoubleClicked, this, &SavedListView::activated);
    connect(details_->header(), &QHeaderView::sectionClicked, this, &SavedListView::headerClicked);
}

void SavedListView::setSelectionMode(QAbstractItemView::SelectionMode mode)
{
    details_->setSelectionMode(mode);
    icons_->setSelectionMode(mode);
}

void SavedListView::clear()
{
    // The blockers keep clearing from emitting selectionChanged through the sync handlers.
    const QSignalBlocker blockDetails(details_);
    const QSignalBlocker blockIcons(icons_);
    details_->clear();
    icons_->clear();
    // The lists that come next are in the caller's order, not in that of the last header click.
    showCaptions();
}

void SavedListView::addList(const std::string& name, const QString& type, const QString& period, const QString& total)
{
    // One icon for every list: the style makes a new one from its picture at each call.
    if (icon_.isNull())
        icon_ = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon& icon = icon_;
    auto* item = new ListItem(details_);
    item->setText(0, qs(name));
    item->setText(1, type);
    item->setText(2, period);
    item->setText(3, total);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    item->setIcon(0, icon);
    // The name is stored apart from the text so that matching does not depend on what column 0
    // shows.
    item->setData(0, kListNameRole, qs(name));
    auto* entry = new QListWidgetItem(icon, qs(name), icons_);
    entry->setData(kListNameRole, qs(name));
}

void SavedListView::setViewStyle(int style)
{
    // Any value outside 0 to 2 becomes 3, the details view; for example, -1 or 5 gives 3.
    style_ = style >= 0 && style <= 2 ? style : 3;
    if (style_ == 3) {
        setCurrentWidget(details_);
        return;
    }
    // Large icons with their names below them; small icons with their names beside them, in
    // rows; the list in columns.
    icons_->setViewMode(style_ == 0 ? QListView::IconMode : QListView::ListMode);
    icons_->setFlow(style_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setIconSize(style_ == 0 ? QSize(32, 32) : QSize(16, 16));
    // An empty QSize removes the fixed grid, so the small-icon and list styles size their items to
    // the text.
    icons_->setGridSize(style_ == 0 ? QSize(130, 80) : QSize());
    icons_->setSpacing(style_ == 0 ? 0 : 4);
    setCurrentWidget(icons_);
}

void SavedListView::sortBy(int column, bool ascending, bool ignoreCode)
{
    showCaptions();
    // captions_.value returns an empty string for a column past the captions, so the mark then
    // stands alone.
    details_->headerItem()->setText(column, captions_.value(column) + (ascending ? " (a-z)" : " (z-a)"));
    // This must be set before sortItems, because the comparator reads it during the sort.
    details_->setProperty(kIgnoreCode, ignoreCode);
    {
        // Blocking signals here keeps the reorder from running the sync handlers or emitting
        // selectionChanged.
        const QSignalBlocker block(details_);
        details_->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // The list widget does not follow the tree's order, so it is rebuilt from the sorted rows.
    refillIcons();
}

void SavedListView::showCaptions()
{
    for (int c = 0; c < captions_.size(); ++c)
        details_->headerItem()->setText(c, captions_.value(c));
}

QStringList SavedListView::captions() const
{
    QStringList shown;
    for (int c = 0; c < details_->columnCount(); ++c)
        shown << details_->headerItem()->text(c);
    return shown;
}

std::vector<std::string> SavedListView::names() const
{
    std::vector<std::string> out;
    for (int i = 0; i < details_->topLevelItemCount(); ++i)
        out.push_back(details_->topLevelItem(i)->data(0, kListNameRole).toString().toStdString());
    return out;
}

std::vector<std::string> SavedListView::selectedNames() const
{
    std::vector<std::string> out;
    for (int i = 0; i < details_->topLevelItemCount(); ++i)
        if (details_->topLevelItem(i)->isSelected())
            out.push_back(details_->topLevelItem(i)->data(0, kListNameRole).toString().toStdString());
    return out;
}

void SavedListView::select(const std::string& name, bool selected)
{
    for (int i = 0; i < details_->topLevelItemCount(); ++i)
        if (details_->topLevelItem(i)->data(0, kListNameRole).toString().toStdString() == name) {
            // In single selection, making the row current selects it and drops the previous one;
            // setSelected alone would leave two rows selected.
            if (selected && details_->selectionMode() == QAbstractItemView::SingleSelection)
                details_->setCurrentItem(details_->topLevelItem(i));
            else
                details_->topLevelItem(i)->setSelected(selected);
        }
    // The icon view is brought in line after the tree has changed.
    copySelectionToIcons();
}

void SavedListView::copySelectionToIcons()
{
    const QSignalBlocker block(icons_);
    const std::vector<std::string> chosen = selectedNames();
    for (int i = 0; i < icons_->count(); ++i) {
        const std::string name = icons_->item(i)->data(kListNameRole).toString().toStdString();
        icons_->item(i)->setSelected(std::find(chosen.begin(), chosen.end(), name) != chosen.end());
    }
}

void SavedListView::copySelectionToDetails()
{
    const QSignalBlocker block(details_);
    // Rows are paired by the stored name, not by position, so this still holds if the two orders
    // differ. Where names repeat, each tree row takes the state of the last icon entry with its
    // name.
    for (int i = 0; i < icons_->count(); ++i)
        for (int j = 0; j < details_->topLevelItemCount(); ++j)
            if (details_->topLevelItem(j)->data(0, kListNameRole) == icons_->item(i)->data(kListNameRole))
                details_->topLevelItem(j)->setSelected(icons_->item(i)->isSelected());
}

void SavedListView::refillIcons()
{
    const QSignalBlocker block(icons_);
    icons_->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
    for (int i = 0; i < details_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = details_->topLevelItem(i);
        auto* entry = new QListWidgetItem(icon, item->text(0), icons_);
        entry->setData(kListNameRole, item->data(0, kListNameRole));
        // The rebuilt entries keep the selection the tree rows had before the sort.
        entry->setSelected(item->isSelected());
    }
}

}  // namespace klv
