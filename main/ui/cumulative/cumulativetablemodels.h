// The grids of the cumulative-list window: the list as shown (tree rows bold, the total on
// lime, names indented by their level) and the cost-limit table (cost-centre rows bold, months
// over the yearly budget on red; the name and the budget can be edited).
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/cumulative/costlimittable.h"
#include "main/core/cumulative/cumulativeexport.h"
#endif

#include <QAbstractTableModel>

#include <functional>

namespace klv::cumulative {

class CumulativeListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void setData(ExportDataSet data);
    const ExportDataSet& dataSet() const { return data_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ExportDataSet data_;
};

class CostLimitModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<CostLimitRow> rows, std::vector<QString> captions);
    const std::vector<CostLimitRow>& rows() const { return rows_; }
    // Writes an edited name or budget; set by the window.
    std::function<void(const CostLimitRow&)> store;

    // Columns: key, name, the twelve months, budget, sum, average, overrun.
    static constexpr int kFirstMonth = 2;
    static constexpr int kBudget = kFirstMonth + kMonthCount;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CostLimitRow> rows_;
    std::vector<QString> captions_;
};

}  // namespace klv::cumulative
