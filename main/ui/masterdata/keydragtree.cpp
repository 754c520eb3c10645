/*
 * Builds a drag for the selected tree items from the column-0 string that each item holds under
 * keyRole_. DraggedKeys supplies the MIME types and packs the keys.
 */
#include "main/ui/masterdata/keydragtree.h"

namespace klv {

KeyDragTree::KeyDragTree(int keyRole, QWidget* parent) : QTreeWidget(parent), keyRole_(keyRole), keys_(this) {}

QStringList KeyDragTree::mimeTypes() const { return DraggedKeys::mimeTypes(); }

QMimeData* KeyDragTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    QStringList keys;
    // Only column 0 is read, whichever column the drag started in.
    for (const QTreeWidgetItem* item : items)
        keys << item->data(0, keyRole_).toString();
    return keys_.mimeData(keys);
}

}  // namespace klv
