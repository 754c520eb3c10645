// A tree whose drag carries the keys of the dragged items (column 0's key role) together with a
// mark of the tree they came from, so that a drop knows what it got and from where by the data
// alone: a drag from another window or program carries another mark, or none.
#pragma once

#include <QTreeWidget>

#include <optional>

namespace klv {

class KeyDragTree : public QTreeWidget {
    Q_OBJECT

public:
    KeyDragTree(int keyRole, QWidget* parent = nullptr);

    // The keys of a drag that started in this tree; nullopt for any other drag.
    std::optional<QStringList> draggedKeys(const QMimeData* mime) const;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

private:
    int keyRole_;
    QByteArray origin_;
};

}  // namespace klv
