#include "main/ui/masterdata/keydragtree.h"

#include <QCoreApplication>
#include <QMimeData>

namespace klv {

namespace {

constexpr const char* kKeysFormat = "application/x-kalvora-keys";

}  // namespace

KeyDragTree::KeyDragTree(int keyRole, QWidget* parent)
    : QTreeWidget(parent),
      keyRole_(keyRole),
      origin_(QByteArray::number(QCoreApplication::applicationPid()) + ":"
              + QByteArray::number(reinterpret_cast<quintptr>(this), 16))
{
}

QStringList KeyDragTree::mimeTypes() const { return {QString::fromLatin1(kKeysFormat)}; }

QMimeData* KeyDragTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // The mark on the first line, one key a line after it.
    QByteArray bytes = origin_;
    for (const QTreeWidgetItem* item : items)
        bytes += "\n" + item->data(0, keyRole_).toString().toUtf8();
    auto* mime = new QMimeData;
    mime->setData(kKeysFormat, bytes);
    return mime;
}

std::optional<QStringList> KeyDragTree::draggedKeys(const QMimeData* mime) const
{
    if (!mime || !mime->hasFormat(kKeysFormat))
        return std::nullopt;
    const QList<QByteArray> lines = mime->data(kKeysFormat).split('\n');
    if (lines.value(0) != origin_)
        return std::nullopt;
    QStringList keys;
    for (qsizetype i = 1; i < lines.size(); ++i)
        keys << QString::fromUtf8(lines[i]);
    return keys;
}

}  // namespace klv
