#include "main/ui/lists/propertylines.h"

#include <QPainter>

namespace klv {

void PropertyLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString line = index.data().toString();
    const int colon = static_cast<int>(line.indexOf(':'));
    if (index.row() >= 8 || colon < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    const QRect r = option.rect.adjusted(2, 0, -2, 0);
    painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, line.left(colon + 1));
    painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter, line.mid(colon + 1));
    painter->restore();
}

}  // namespace klv
