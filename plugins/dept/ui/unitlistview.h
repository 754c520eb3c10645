#pragma once
// The unit list of the structure window in its four views: large icons, small icons and list
// in an icon view, details in a table with column headers. Both share one model and one
// selection. Typing selects the first unit whose name begins with the typed text.

#include "plugins/dept/core/unitlist.h"

#include <QStackedWidget>

#include <functional>

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTreeView;

namespace klv::dept {

class UnitListModel;

class UnitListView : public QStackedWidget {
    Q_OBJECT

public:
    explicit UnitListView(UnitListModel* model, QWidget* parent = nullptr);

    void setView(UnitView view);
    UnitView view() const { return view_; }
    QAbstractItemView* current() const;
    QListView* iconView() const { return icons_; }
    QTreeView* detailView() const { return details_; }
    QItemSelectionModel* selection() const;

    // Selected rows in list order.
    std::vector<int> selectedRows() const;
    void selectRow(int row);
    void selectAll();
    void clearSelection();
    int currentRow() const;
    // Sizes the detail columns (100 pixels each).
    void setColumnWidths();

signals:
    void headerClicked(int column);
    void activatedRow(int row);
    void focused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typed(const QString& text);

    UnitListModel* model_;
    QListView* icons_;
    QTreeView* details_;
    UnitView view_ = UnitView::LargeIcons;
};

}  // namespace klv::dept
