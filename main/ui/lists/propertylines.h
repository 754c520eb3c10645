// The properties panel of the saved lists (browser and print window): the first eight lines are
// split at their first ":", the name at the left and the value right-aligned.
#pragma once

#include <QStyledItemDelegate>

namespace klv {

class PropertyLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace klv
