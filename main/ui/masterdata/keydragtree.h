// A tree whose drag carries the keys of the dragged items (column 0's key role) with a mark of
// this tree (see draggedkeys.h).
#pragma once

#include "main/ui/masterdata/draggedkeys.h"

#include <QTreeWidget>

#include <optional>

namespace klv {

class KeyDragTree : public QTreeWidget {
    Q_OBJECT

public:
    KeyDragTree(int keyRole, QWidget* parent = nullptr);

    // The keys of a drag that started in this tree; nullopt for any other drag.
    std::optional<QStringList> draggedKeys(const QMimeData* mime) const { return keys_.keys(mime); }

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    int keyRole_;
    DraggedKeys keys_;
};

}  // namespace klv
