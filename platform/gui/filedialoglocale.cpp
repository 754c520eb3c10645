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

// Wide enough for the longest date of the locale (two-digit day and month, a late hour) with the
// list's margin on either side, and for the column's title.
void fitDateColumn(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!view)
        return;
    QHeaderView* header = view->header();
    const QString longest = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat);
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int needed =
        std::max(view->fontMetrics().horizontalAdvance(longest) + 2 * margin, header->sectionSizeHint(kDateColumn));
    if (header->sectionSize(kDateColumn) < needed)
        header->resizeSection(kDateColumn, needed);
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
    fitDateColumn(dialog);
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
