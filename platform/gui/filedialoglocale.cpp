#include "platform/gui/filedialoglocale.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace klv {

namespace {

// The columns of Qt's file list: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class ProgramLocaleFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(file);
            return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
        }
        if (index.column() == kSizeColumn && !files->isDir(file))
            return QLocale().formattedDataSize(files->size(file));
        return QIdentityProxyModel::data(index, role);
    }
};

// Every column as wide as its title (Romanian "Dimensiune" is wider than Qt's size column), the
// size column for the sizes of the files the program writes (up to a gigabyte) and the date column for its longest date (two-
// digit day and month, a late hour), each with the list's margin on either side.
void fitColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!view)
        return;
    QHeaderView* header = view->header();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, view->fontMetrics().horizontalAdvance(text) + 2 * margin);
        return width;
    };
    const QLocale locale;
    QStringList sizes;
    for (const qint64 size : {qint64(1023), (qint64(1) << 20) - 1, (qint64(1) << 30) - 1})  // up to 1023.99 MiB
        sizes << locale.formattedDataSize(size);
    for (int column = 0; column < header->count(); ++column) {
        int needed = header->sectionSizeHint(column);
        if (column == kSizeColumn)
            needed = std::max(needed, widest(sizes));
        if (column == kDateColumn)
            needed = std::max(
                needed,
                widest({locale.toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat)}));
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    // The dialog grows by what the wider columns took, so that the date stays in view.
    const int excess = header->length() - view->viewport()->width();
    if (excess > 0)
        dialog.resize(dialog.width() + excess, dialog.height());
}

class FileDialogWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                writeFileListInProgramLocale(*dialog);
        return false;
    }
};

}  // namespace

void writeFileListInProgramLocale(QFileDialog& dialog)
{
    if (!dialog.proxyModel() && dialog.findChild<QFileSystemModel*>())
        dialog.setProxyModel(new ProgramLocaleFileList(&dialog));
    fitColumns(dialog);
}

void followLanguageInFileDialogs()
{
    static FileDialogWatcher watcher;
    static QPointer<QCoreApplication> watched;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watched == app)
        return;
    app->installEventFilter(&watcher);
    watched = app;
}

}  // namespace klv
