/*
 * Presents a vector of UnitRow as a flat table model. Column 0 holds the caption and icon for the
 * current view; the other columns hold detail cells, shown only in the Details view; UserRole
 * gives the unit key. Replacing the rows, changing the view and sorting all reset the model, so
 * attached views rebuild. A drag carries the keys of the dragged rows, one per line, under
 * kUnitsMime.
 */
#include "plugins/dept/ui/unitlistmodel.h"

#include "plugins/dept/ui/deptimages.h"

#include <QMimeData>

#include <algorithm>

namespace klv::dept {

UnitListModel::UnitListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The kind is stored with the rows because it decides which detail columns are right-aligned; the
// captions set the column count and the headers.
void UnitListModel::setRows(std::vector<UnitRow> rows, UnitKind kind, std::vector<std::string> captions)
{
    beginResetModel();
    rows_ = std::move(rows);
    kind_ = kind;
    captions_ = std::move(captions);
    endResetModel();
}

// A reset is needed because the view decides whether detail text and alignment are returned and
// which icon size is used.
void UnitListModel::setView(UnitView view)
{
    beginResetModel();
    view_ = view;
    endResetModel();
}

const UnitRow* UnitListModel::row(int index) const
{
    // An out-of-range index gives nullptr, which data() and mimeData() check.
    return index >= 0 && index < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(index)] : nullptr;
}

void UnitListModel::sortBy(int column, int sign)
{
    beginResetModel();
    // stable_sort keeps tied rows in their earlier order, so sorting by one column after another
    // keeps the earlier order among ties.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&](const UnitRow& a, const UnitRow& b) { return compareUnits(a, b, column, sign) < 0; });
    endResetModel();
}

int UnitListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int UnitListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

bool UnitListModel::rightAligned(int column) const
{
    // Column 0 is always the caption, so only detail columns are listed here. Anything else is
    // left-aligned, including a kind outside these cases.
    switch (kind_) {
    case UnitKind::Extensions:
        return column == 2 || column == 4 || column == 5;
    case UnitKind::Pins:
        return column == 3 || column == 5;
    case UnitKind::Trunks:
        return column == 6;
    }
    return false;
}

QVariant UnitListModel::data(const QModelIndex& index, int role) const
{
    const UnitRow* r = row(index.row());
    if (!r)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QString::fromStdString(itemCaption(*r, view_));
        if (view_ == UnitView::Details) {
            // Detail columns start at 1, so column 1 shows cells[0]. The cells are computed anew
            // on each call, and a column past the last cell shows empty text.
            const std::vector<std::string> cells = detailCells(*r, kind_, words_);
            const size_t i = static_cast<size_t>(column - 1);
            return i < cells.size() ? QString::fromStdString(cells[i]) : QString();
        }
        // In the icon and list views only column 0 has text.
        return {};
    case Qt::DecorationRole:
        if (column == 0)
            return unitIcon(static_cast<int>(r->icon), view_ == UnitView::LargeIcons);
        return {};
    case Qt::TextAlignmentRole:
        if (view_ == UnitView::Details && rightAligned(column))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::UserRole:
        // The key is returned for any column and any view.
        return QString::fromStdString(r->key);
    default:
        return {};
    }
}

QVariant UnitListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(captions_.size()))
        return {};
    return QString::fromStdString(captions_[static_cast<size_t>(section)]);
}

Qt::ItemFlags UnitListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows can be selected and dragged, but not edited or dropped on.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList UnitListModel::mimeTypes() const { return {QString::fromLatin1(kUnitsMime)}; }

QMimeData* UnitListModel::mimeData(const QModelIndexList& indexes) const
{
    QStringList keys;
    std::vector<int> seen;
    // With row selection each row arrives once per column, so seen keeps each key once, in
    // first-seen order. For example, row 2 with four columns gives four indexes but one key.
    for (const QModelIndex& i : indexes) {
        if (std::find(seen.begin(), seen.end(), i.row()) != seen.end())
            continue;
        seen.push_back(i.row());
        if (const UnitRow* r = row(i.row()))
            keys << QString::fromStdString(r->key);
    }
    auto* mime = new QMimeData;
    // The keys are joined by newlines and encoded as UTF-8; no indexes give empty data.
    mime->setData(QString::fromLatin1(kUnitsMime), keys.join('\n').toUtf8());
    return mime;
}

}  // namespace klv::dept
