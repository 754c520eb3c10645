/*
 * Switches a stacked widget between a QListView, for the large icon, small icon and list views,
 * and a QTreeView for details. Both views use the same model and the list view's selection model,
 * so selection and current row survive a change of view. Key presses that Qt routes to keyboard
 * search go to typed(), which selects a unit by name prefix. Focus entering either view emits
 * focused(), a double-click emits activatedRow(), and clicks on a detail header come out as
 * headerClicked().
 */
#include "plugins/dept/ui/unitlistview.h"

#include "plugins/dept/ui/unitlistmodel.h"

#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include <algorithm>

namespace klv::dept {

namespace {

// An item view whose type-ahead goes to the list.
template <class View>
class TypeAheadView : public View {
public:
    TypeAheadView(std::function<void(const QString&)> typed, QWidget* parent) : View(parent), typed_(std::move(typed))
    {
    }
    // Replaces the view's own keyboard search, so Qt's matching against display text never runs;
    // whatever text Qt passes goes to the callback.
    void keyboardSearch(const QString& search) override { typed_(search); }

private:
    std::function<void(const QString&)> typed_;
};

}  // namespace

UnitListView::UnitListView(UnitListModel* model, QWidget* parent) : QStackedWidget(parent), model_(model)
{
    setObjectName("ListView1");
    // One callback is shared by both views, so typing behaves the same in every view.
    const auto typed = [this](const QString& text) { this->typed(text); };
    icons_ = new TypeAheadView<QListView>(typed, this);
    icons_->setObjectName("ListView1Icons");
    details_ = new TypeAheadView<QTreeView>(typed, this);
    details_->setObjectName("ListView1Details");
    icons_->setModel(model);
    details_->setModel(model);
    // Details take over the list view's selection model, so selecting in one view selects in the
    // other.
    details_->setSelectionModel(icons_->selectionModel());
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->header()->setSectionsClickable(true);
    // No sort indicator is drawn; clicks leave as headerClicked, and ordering is left to whoever
    // handles that signal.
    details_->header()->setSortIndicatorShown(false);
    details_->header()->setStretchLastSection(false);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->setDefaultDropAction(Qt::MoveAction);
        // The filter lets a focus change in either view emit focused().
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& i) { emit activatedRow(i.row()); });
    }
    connect(details_->header(), &QHeaderView::sectionClicked, this, &UnitListView::headerClicked);
    addWidget(icons_);
    addWidget(details_);
    setView(UnitView::LargeIcons);
}

void UnitListView::setView(UnitView view)
{
    view_ = view;
    switch (view) {
    case UnitView::LargeIcons:
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize(QSize(32, 32));
        // A fixed 110 by 64 cell gives every large icon the same slot, with room for a wrapped
        // caption below the icon.
        icons_->setGridSize(QSize(110, 64));
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWordWrap(true);
        break;
    case UnitView::SmallIcons:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        icons_->setGridSize(QSize(180, 20));
        icons_->setFlow(QListView::LeftToRight);
        break;
    case UnitView::List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize(QSize(16, 16));
        // An empty size removes the grid, so each list entry takes its own size.
        icons_->setGridSize(QSize());
        icons_->setFlow(QListView::TopToBottom);
        break;
    case UnitView::Details:
        // The details view needs no list-view settings; only the stacked page changes.
        break;
    }
    // These settings are reapplied on every icon view, since setView can be reached from any
    // earlier view.
    if (view != UnitView::Details) {
        icons_->setWrapping(true);
        icons_->setResizeMode(QListView::Adjust);
        icons_->setMovement(QListView::Static);
        icons_->setDragEnabled(true);
    }
    setCurrentWidget(view == UnitView::Details ? static_cast<QWidget*>(details_) : icons_);
}

QAbstractItemView* UnitListView::current() const
{
    return view_ == UnitView::Details ? static_cast<QAbstractItemView*>(details_) : icons_;
}

// The list view's selection model is the one both views share.
QItemSelectionModel* UnitListView::selection() const { return icons_->selectionModel(); }

std::vector<int> UnitListView::selectedRows() const
{
    std::vector<int> rows;
    // Each selected row appears once per column, so duplicates are dropped and then sorted; rows
    // selected as 5 then 2 give {2, 5}.
    for (const QModelIndex& i : selection()->selectedIndexes())
        if (std::find(rows.begin(), rows.end(), i.row()) == rows.end())
            rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void UnitListView::selectRow(int row)
{
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid())
        return;
    // Replaces the selection with the whole row, makes it current and scrolls the visible view to
    // it.
    selection()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    current()->scrollTo(index);
}

// Goes through the visible view, but the shared selection shows the result in both views.
void UnitListView::selectAll() { current()->selectAll(); }

void UnitListView::clearSelection() { selection()->clearSelection(); }

int UnitListView::currentRow() const
{
    const QModelIndex i = selection()->currentIndex();
    // -1 means there is no current row.
    return i.isValid() ? i.row() : -1;
}

void UnitListView::setColumnWidths()
{
    // 100 pixels, or what a longer title or text needs ("010000000001" whole).
    for (int c = 0; c < model_->columnCount(); ++c) {
        details_->resizeColumnToContents(c);
        // A column fitted to 60 pixels is widened to 100, while one fitted to 140 stays at 140.
        details_->setColumnWidth(c, std::max(100, details_->columnWidth(c)));
    }
}

bool UnitListView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and is passed on unchanged, so the view still gets its focus.
    if (event->type() == QEvent::FocusIn)
        emit focused();
    return QStackedWidget::eventFilter(watched, event);
}

void UnitListView::typed(const QString& text)
{
    // Empty text is ignored.
    if (text.isEmpty())
        return;
    // Without a current row, the search starts at row 0.
    const int start = std::max(0, currentRow());
    const int found = findByNamePrefix(model_->rows(), text.toStdString(), start, true);
    // When nothing matches, the selection stays as it was.
    if (found >= 0)
        selectRow(found);
}

}  // namespace klv::dept
