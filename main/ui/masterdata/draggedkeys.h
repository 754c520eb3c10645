// The data of a drag that carries the keys of the dragged items together with a mark of the view
// they came from, so that a drop knows what it got and from where by the data alone: a drag from
// another window or program carries another mark, or none.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

class QMimeData;
class QObject;

namespace klv {

class DraggedKeys {
public:
    // The mark of the view (this process and the view's address).
    explicit DraggedKeys(const QObject* view);

    static QStringList mimeTypes();
    // The drag's data of these keys; the caller (the drag) owns it.
    QMimeData* mimeData(const QStringList& keys) const;
    // The keys of a drag that started in this view; nullopt for any other drag.
    std::optional<QStringList> keys(const QMimeData* mime) const;

private:
    QByteArray origin_;
};

}  // namespace klv
