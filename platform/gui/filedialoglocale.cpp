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
constexpr int kTypeColumn = 2;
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

// The list's margin on either side of a cell's text.
int cellMargin(const QTreeView& view)
{
    return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

int widestText(const QTreeView& view, const QStringList& texts)
{
    int width = 0;
    for (const QString& text : texts)
        width = std::max(width, view.fontMetrics().horizontalAdvance(text) + 2 * cellMargin(view));
    return width;
}

// The dialog grows by what wider columns took, so that the date stays in view.
void growToColumns(QFileDialog& dialog, const QTreeView& view)
{
    const int excess = view.header()->length() - view.viewport()->width();
    if (excess > 0)
        dialog.resize(dialog.width() + excess, dialog.height());
}

// The type column as wide as the widest type of the files listed ("Foaie de calcul Excel"): the
// rows first to last of the shown folder are measured, so that each file is measured as it comes
// in or as its type arrives, not the whole folder again each time. The column only grows.
void fitTypeColumn(QFileDialog& dialog, QTreeView& view, const QModelIndex& parent, int first, int last)
{
    const QAbstractItemModel* model = view.model();
    if (!model || parent != view.rootIndex())
        return;
    int needed = 0;
    for (int r = std::max(first, 0); r <= last && r < model->rowCount(parent); ++r)
        needed = std::max(needed, view.sizeHintForIndex(model->index(r, kTypeColumn, parent)).width());
    if (view.header()->sectionSize(kTypeColumn) < needed) {
        view.header()->resizeSection(kTypeColumn, needed);
        growToColumns(dialog, view);
    }
}

// Every column as wide as its title (Romanian "Dimensiune" is wider than Qt's size column), the
// size column for the sizes of the files the program writes (up to a gigabyte), the date column
// for its longest date (two-digit day and month, a late hour) and the type column for the types
// listed, each with the list's margin on either side.
void fitColumns(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!view)
        return;
    QHeaderView* header = view->header();
    const QLocale locale;
    QStringList sizes;
    for (const qint64 size : {qint64(1023), (qint64(1) << 20) - 1, (qint64(1) << 30) - 1})  // up to 1023.99 MiB
        sizes << locale.formattedDataSize(size);
    for (int column = 0; column < header->count(); ++column) {
        int needed = header->sectionSizeHint(column);
        if (column == kSizeColumn)
            needed = std::max(needed, widestText(*view, sizes));
        if (column == kDateColumn)
            needed = std::max(
                needed,
                widestText(*view,
                           {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat)}));
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    growToColumns(dialog, *view);
    // The files of a folder, and then their types, come in after the dialog shows; the type
    // column follows them.
    constexpr const char* kFollowing = "klvTypeColumnFollows";
    if (view->model() && !dialog.property(kFollowing).toBool()) {
        dialog.setProperty(kFollowing, true);
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, &dialog,
                         [&dialog, view](const QModelIndex& parent, int first, int last) {
                             fitTypeColumn(dialog, *view, parent, first, last);
                         });
        QObject::connect(view->model(), &QAbstractItemModel::dataChanged, &dialog,
                         [&dialog, view](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             if (topLeft.column() <= kTypeColumn && bottomRight.column() >= kTypeColumn)
                                 fitTypeColumn(dialog, *view, topLeft.parent(), topLeft.row(), bottomRight.row());
                         });
    }
    fitTypeColumn(dialog, *view, view->rootIndex(), 0,
                  view->model() ? view->model()->rowCount(view->rootIndex()) - 1 : -1);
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
