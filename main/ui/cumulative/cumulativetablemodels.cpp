/*
 * Two table models feed the cumulative-list window's grids from data held in memory.
 * CumulativeListModel shows an ExportDataSet with one row per record and one column per field.
 * Cell text comes from gridText, and structure and total rows are styled apart. CostLimitModel
 * shows CostLimitRow values in fixed columns; only the name and the budget can be edited, and each
 * accepted edit goes to the store callback before the row is announced as changed. Both models
 * replace their whole contents through a model reset.
 */
#include "main/ui/cumulative/cumulativetablemodels.h"

#include "common/money.h"
#include "common/numtext.h"
#include "common/timetext.h"
#include "main/core/cumulative/cumulativerow.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <cmath>

namespace klv::cumulative {

namespace {

// Two decimals through formatFixed; every money column of the cost-limit grid goes through this.
QString money(double v) { return QString::fromStdString(formatFixed(v, 2)); }

}  // namespace

// The begin/end reset pair makes attached views drop their old rows and columns, whose counts may
// differ from the new data set's.
void CumulativeListModel::setData(ExportDataSet data)
{
    beginResetModel();
    data_ = std::move(data);
    endResetModel();
}

int CumulativeListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children, so only the root reports the record count.
    return parent.isValid() ? 0 : static_cast<int>(data_.records.size());
}

int CumulativeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(data_.fields.size());
}

// The row and column index records and fields directly, because views only ask within rowCount and
// columnCount.
QVariant CumulativeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const ExportRecord& r = data_.records[static_cast<size_t>(index.row())];
    const size_t col = static_cast<size_t>(index.column());
    const ExportField& f = data_.fields[col];
    switch (role) {
    // Only the field named NEV gets the prefix, three non-breaking spaces per strl level: strl 2
    // gives six before the text.
    case Qt::DisplayRole:
        // Names step in by their level in the tree.
        return QString(f.name == "NEV" ? static_cast<int>(r.strl) * 3 : 0, QChar(0x00A0))
            + QString::fromStdString(gridText(f, r, col));
    // Text fields are aligned left and every other kind right, in every row.
    case Qt::TextAlignmentRole:
        return f.kind == ExportKind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole:
        // Structure and total rows are bold in all columns; other rows use the view's font.
        if (r.exp == kStructureRow || r.exp == kTotalRow) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        // Only total rows get a background brush; for any other row the view paints its default.
        return r.exp == kTotalRow ? QVariant(QBrush(QColor(0x00, 0xFF, 0x00))) : QVariant();
    default:
        return {};
    }
}

QVariant CumulativeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section < columnCount() test guards the field lookup. Vertical headers, other roles and
    // surplus sections go to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
        return QString::fromStdString(data_.fields[static_cast<size_t>(section)].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Rows and captions are replaced together inside one reset, so a view never sees the new rows with
// the old header.
void CostLimitModel::setRows(std::vector<CostLimitRow> rows, std::vector<QString> captions)
{
    beginResetModel();
    rows_ = std::move(rows);
    captions_ = std::move(captions);
    endResetModel();
}

int CostLimitModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// The width is fixed: with twelve months kBudget is 14, so there are 18 columns, with budget, sum,
// average and overrun at 14 to 17.
int CostLimitModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kBudget + 4; }

QVariant CostLimitModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const CostLimitRow& r = rows_[static_cast<size_t>(index.row())];
    const int col = index.column();
    // Month columns run from kFirstMonth up to kBudget - 1. Column 5, for example, reads
    // months[3].
    const bool month = col >= kFirstMonth && col < kBudget;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (col == 0)
            return QString::fromStdString(r.key);
        if (col == 1)
            return QString::fromStdString(r.name);
        if (month)
            return money(r.months[static_cast<size_t>(col - kFirstMonth)]);
        // The edit role hands the editor the raw number rather than the two-decimal text; display
        // shows it formatted.
        if (col == kBudget)
            return role == Qt::EditRole ? QVariant(r.yearlyBudget) : QVariant(money(r.yearlyBudget));
        if (col == kBudget + 1)
            return money(r.sum());
        if (col == kBudget + 2)
            return money(static_cast<double>(r.monthlyAverage()));
        // The last column, past average, shows monthlyOverrun followed by a percent sign.
        return QString::number(r.monthlyOverrun()) + " %";
    }
    if (role == Qt::TextAlignmentRole)
        return col < 2 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Cost-centre rows are bold across every column.
    if (role == Qt::FontRole && r.isCostCentre()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // The red background goes only on month cells whose month the row reports as over budget.
    if (role == Qt::BackgroundRole && month && r.monthOverBudget(col - kFirstMonth))
        return QBrush(Qt::red);
    return {};
}

Qt::ItemFlags CostLimitModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the name (column 1) and the yearly budget can be edited; the key, the months and the
    // computed columns stay read-only.
    if (index.isValid() && (index.column() == 1 || index.column() == kBudget))
        f |= Qt::ItemIsEditable;
    return f;
}

bool CostLimitModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    CostLimitRow& r = rows_[static_cast<size_t>(index.row())];
    if (index.column() == 1) {
        r.name = value.toString().toStdString();
    } else if (index.column() == kBudget) {
        // The text is parsed with the current decimal separator. Unreadable or negative input
        // returns false and leaves the row as it was, so "1234,56" is accepted only where the
        // separator is a comma.
        const std::optional<double> budget = parseFloatStr(value.toString().toStdString(), decimalSeparator());
        if (!budget || *budget < 0)
            return false;
        // The fraction is dropped, so 1234.9 is stored as 1234.
        r.yearlyBudget = std::trunc(*budget);
    } else {
        return false;
    }
    // Without a store callback the edit lives only in this model's rows.
    if (store)
        store(r);
    // The whole row is reported as changed, because sum, average, overrun and the month colours
    // can all follow from the edited budget.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant CostLimitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Captions fill as many sections as were given; any further section gets the base class
    // header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(captions_.size()))
        return captions_[static_cast<size_t>(section)];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace klv::cumulative
