/*
 * Serves a call list to a Qt grid view. ListRows owns the rows; the model turns each field into
 * display text and right alignment for amounts, and gives marked calls a red background. Opening,
 * closing and selecting reset the model. Option changes only signal that data changed and caption
 * changes only that the header changed, so views keep their place. The texts depend on the
 * lookups, settings and options given through the setters; the lookups are kept by address, so
 * they must outlive their use here.
 */
#include "main/ui/lists/listtablemodel.h"

#include "common/money.h"
#include "platform/grid/columntext.h"
#include "platform/text/ascii.h"

#include <QBrush>
#include <QColor>

namespace klv {

namespace {

// The fields whose text comes from TblGetTexto, matched without regard to case.
bool usesDisplayText(const std::string& field)
{
    for (const char* f : {"EXT", "START", "DUR", "CALLED", "CO", "PIN", "ACC", "AREA", "OFFICIAL", "EXTCLASS"})
        if (equalsNoCase(field, f))
            return true;
    return false;
}

}  // namespace

ListTableModel::ListTableModel(QObject* parent) : QAbstractTableModel(parent) {}

ListTableModel::~ListTableModel() = default;

void ListTableModel::open(const std::string& folder, const std::string& table)
{
    // The rows are opened before the reset begins, so a DbError thrown while opening leaves the
    // model and its old rows untouched.
    auto rows = std::make_unique<lists::ListRows>(folder, table);
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ListTableModel::close()
{
    beginResetModel();
    rows_.reset();
    endResetModel();
}

void ListTableModel::setTextSources(const Lookups* lookups, FieldTextSettings settings)
{
    lookups_ = lookups;
    settings_ = std::move(settings);
}

void ListTableModel::setOptions(const FieldTextOptions& options)
{
    options_ = options;
    // Every cell is repainted. With no rows nothing is signalled, because index(-1, ...) would not
    // be valid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ListTableModel::setCaptions(std::map<std::string, std::string> captions)
{
    captions_ = std::move(captions);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ListTableModel::select(const lists::FilterSql& filter, const std::string& orderBy)
{
    beginResetModel();
    // Without an open list the reset still runs and the view ends up with zero rows.
    if (rows_)
        rows_->select(filter, orderBy);
    endResetModel();
}

void ListTableModel::refresh()
{
    if (!rows_)
        return;
    // The cache is dropped so fields changed in the store are read again before the repaint.
    rows_->clearCache();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ListTableModel::fieldColumn(const std::string& field) const { return rows_ ? rows_->fieldIndex(field) : -1; }

int ListTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->count());
}

int ListTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->fields().size());
}

// With no list, no row is marked. A row is marked when its OFFICIAL and OO texts differ.
bool ListTableModel::marked(int row) const { return rows_ && rows_->text(row, "OFFICIAL") != rows_->text(row, "OO"); }

std::string ListTableModel::displayText(int row, int column) const
{
    if (!rows_)
        return {};
    const std::string& field = rows_->fields().at(static_cast<size_t>(column));
    const Value value = rows_->value(row, column);
    if (usesDisplayText(field) && lookups_) {
        // TblGetTexto may need other fields of the same row, which this reader takes from the same
        // row.
        const RecordFieldText record = [this, row](std::string_view other) {
            return rows_->text(row, std::string(other));
        };
        return TblGetTexto(field, value.toString(), record, options_, *lookups_, settings_);
    }
    // Money fields are shown with two decimals, and a null value is shown as empty.
    if (equalsNoCase(field, "N_VAL") || equalsNoCase(field, "K_DIJ"))
        return value.isNull() ? std::string() : formatFixed(std::stod(value.toString()), 2);
    if (equalsNoCase(field, "DDATE"))
        return valueText(value, ColumnKind::Date);
    return value.toString();
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const
{
    if (!rows_ || !index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(displayText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const std::string& field = rows_->fields().at(static_cast<size_t>(index.column()));
        if (equalsNoCase(field, "N_VAL") || equalsNoCase(field, "IMP"))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::BackgroundRole && marksShown_) {
        const std::string& field = rows_->fields().at(static_cast<size_t>(index.column()));
        // The red background goes on the OFFICIAL column and on the grid's first visible column,
        // only while marks are shown.
        if ((equalsNoCase(field, "OFFICIAL") || index.column() == firstColumn_) && marked(index.row()))
            return QBrush(QColor(Qt::red));
    }
    return {};
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !rows_ || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const std::string& field = rows_->fields().at(static_cast<size_t>(section));
    // Captions are looked up under the upper-cased field name; a field without a caption shows its
    // own name.
    const auto it = captions_.find(asciiUppered(field));
    return QString::fromStdString(it != captions_.end() ? it->second : field);
}

}  // namespace klv
