// A list whose drag carries the keys of the dragged items (their key role) with a mark of this
// list (see draggedkeys.h).
#pragma once

#include "main/ui/masterdata/draggedkeys.h"

#include <QListWidget>

#include <optional>

namespace klv {

class KeyDragList : public QListWidget {
    Q_OBJECT

public:
    KeyDragList(int keyRole, QWidget* parent = nullptr);

    // The keys of a drag that started in this list; nullopt for any other drag.
    std::optional<QStringList> draggedKeys(const QMimeData* mime) const { return keys_.keys(mime); }

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;

private:
    int keyRole_;
    DraggedKeys keys_;
};

}  // namespace klv
