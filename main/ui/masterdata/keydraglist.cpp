/*
 * Builds a drag for the selected list items from the string that each item holds under keyRole_.
 * DraggedKeys supplies the MIME types and packs the keys.
 */
#include "main/ui/masterdata/keydraglist.h"

namespace klv {

KeyDragList::KeyDragList(int keyRole, QWidget* parent) : QListWidget(parent), keyRole_(keyRole), keys_(this) {}

QStringList KeyDragList::mimeTypes() const { return DraggedKeys::mimeTypes(); }

QMimeData* KeyDragList::mimeData(const QList<QListWidgetItem*>& items) const
{
    QStringList keys;
    // Keys follow the order of `items` as Qt passes them.
    for (const QListWidgetItem* item : items)
        keys << item->data(keyRole_).toString();
    return keys_.mimeData(keys);
}

}  // namespace klv
