// What a person sees cut in a grid or a tree: a cell whose text needs more width than its cell
// has ("2026.1…") and a column caption wider than its column (cut or wrapped). Measured as the
// view draws: with its delegate, the cell's own font (a bold row) and the style's margins.
#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace input {

namespace detail {

inline std::string cellName(const QModelIndex& index)
{
    return "row " + std::to_string(index.row()) + ", column " + std::to_string(index.column()) + ": "
        + index.data().toString().toStdString();
}

inline bool hidden(const QAbstractItemView& view, const QModelIndex& index)
{
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->isColumnHidden(index.column()) || table->isRowHidden(index.row());
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return tree->isColumnHidden(index.column()) || tree->isRowHidden(index.row(), index.parent());
    return false;
}

using CellFilter = std::function<bool(const QModelIndex&)>;

inline void collectCells(const QAbstractItemView& view, const QModelIndex& parent, int maxRows, const CellFilter& only,
                         std::vector<std::string>& cut)
{
    const QAbstractItemModel* model = view.model();
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    const int rows = std::min(model->rowCount(parent), maxRows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model->columnCount(parent); ++c) {
            const QModelIndex index = model->index(r, c, parent);
            const bool checked = !hidden(view, index) && !index.data().toString().isEmpty() && (!only || only(index));
            if (checked && view.sizeHintForIndex(index).width() > view.visualRect(index).width())
                cut.push_back(cellName(index));
            if (c == 0 && tree && tree->isExpanded(index))
                collectCells(view, index, maxRows, only, cut);
        }
}

}  // namespace detail

// The cells of the first maxRows rows (of each expanded level of a tree) whose texts are cut,
// each as "row r, column c: text"; with only, of the cells it accepts.
inline std::vector<std::string> cutCells(const QAbstractItemView& view, int maxRows = 50,
                                         const detail::CellFilter& only = {})
{
    std::vector<std::string> cut;
    if (view.model())
        detail::collectCells(view, view.rootIndex(), maxRows, only, cut);
    return cut;
}

// The captions of the shown columns that are wider than their columns.
inline std::vector<std::string> cutCaptions(const QHeaderView& header)
{
    std::vector<std::string> cut;
    if (!header.model())
        return cut;
    for (int c = 0; c < header.count(); ++c)
        if (!header.isSectionHidden(c) && header.sectionSizeHint(c) > header.sectionSize(c))
            cut.push_back(header.model()->headerData(c, header.orientation()).toString().toStdString());
    return cut;
}

}  // namespace input
