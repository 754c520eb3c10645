// The properties panel of the saved lists (browser and print window): the first eight lines are
// split at their first ":", the name at the left and the value right-aligned; longer lines (the
// units, a filter's condition) wrap within the panel's width.
#pragma once

#include <QStyledItemDelegate>

class QListWidget;

namespace klv {

class PropertyLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Draws the list's lines as property lines and lays them out again whenever its width changes:
// no line is wider than the panel, so a long one cannot push the values out of view.
void showAsPropertyLines(QListWidget* list);

}  // namespace klv
