/*
 * Packs a list of keys into drag data under one private format and unpacks it again only for a
 * drag carrying this object's own mark. The mark is the first line of the data, and the keys
 * follow one per line.
 */
#include "main/ui/masterdata/draggedkeys.h"

#include <QCoreApplication>
#include <QMimeData>

namespace klv {

namespace {

constexpr const char* kKeysFormat = "application/x-kalvora-keys";

}  // namespace

// The mark joins the process id in decimal and the view's address in hex with a colon, so it
// differs for another view or another process.
DraggedKeys::DraggedKeys(const QObject* view)
    : origin_(QByteArray::number(QCoreApplication::applicationPid()) + ":"
              + QByteArray::number(reinterpret_cast<quintptr>(view), 16))
{
}

QStringList DraggedKeys::mimeTypes() { return {QString::fromLatin1(kKeysFormat)}; }

QMimeData* DraggedKeys::mimeData(const QStringList& keys) const
{
    // The mark on the first line, one key a line after it.
    QByteArray bytes = origin_;
    for (const QString& key : keys)
        bytes += "\n" + key.toUtf8();
    auto* mime = new QMimeData;
    mime->setData(kKeysFormat, bytes);
    return mime;
}

std::optional<QStringList> DraggedKeys::keys(const QMimeData* mime) const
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
