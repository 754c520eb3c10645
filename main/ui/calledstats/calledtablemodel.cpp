/*
 * Serves the called-number rows to a Qt view. setRows swaps the whole vector inside a model reset,
 * and setTitle stores one column's header and signals only that section. data builds a cell's text
 * only when the view asks for the display role. Duration, count and value are right-aligned and
 * every other column is left-aligned. The type column's words come from the texts passed in with
 * the rows.
 */
#include "main/ui/calledstats/calledtablemodel.h"

#include "common/displaytext.h"
#include "common/timetext.h"
#include "platform/text/qtext.h"

namespace klv {

void CalledTableModel::setRows(std::vector<calledstats::CalledStatRow> rows, const calledstats::CalledTexts& texts)
{
    // The reset brackets the swap so that views drop every index into the old vector before it is
    // replaced.
    beginResetModel();
    rows_ = std::move(rows);
    texts_ = texts;
    endResetModel();
}

void CalledTableModel::setTitle(Column column, const QString& title)
{
    // The enum value is the array index, so column must be below ColumnCount.
    titles_[static_cast<size_t>(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int CalledTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CalledTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CalledTableModel::data(const QModelIndex& index, int role) const
{
    // An index at or past the stored rows returns an empty value instead of reading outside the
    // vector.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return column == Dur || column == Cnt || column == Val ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const calledstats::CalledStatRow& r = rows_[static_cast<size_t>(index.row())];
    switch (column) {
    case Dept:
        return qs(r.dept);
    case Ext1:
        return qs(r.ext1);
    case Prk:
        return qs(r.prk);
    case Called:
        return qs(r.called);
    case Dur:
        // The duration is cast to int before it becomes time text.
        return qs(SecToTimeStr(static_cast<int>(r.dur)));
    case Cnt:
        return QString::number(r.cnt);
    case Val:
        return qs(CurrToStr(r.nVal));
    case Name:
        return qs(r.megnev);
    case Type:
        return qs(calledstats::typeText(r, texts_));
    case Szam:
        return qs(r.szam);
    default:
        return {};
    }
}

QVariant CalledTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display-role sections within the columns use the stored titles; everything
    // else gets Qt's default header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return titles_[static_cast<size_t>(section)];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace klv
