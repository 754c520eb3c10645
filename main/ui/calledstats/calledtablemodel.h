// The grid of the called-number statistics: the computed rows shown as they are, each cell's text
// made when the grid asks for it, so that a month of a few hundred thousand numbers opens at once.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/calledstats/calledexport.h"
#include "main/core/calledstats/calledstatistics.h"
#endif

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace klv {

class CalledTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Dept, Ext1, Prk, Called, Dur, Cnt, Val, Name, Type, Szam, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // The rows shown (the model keeps them; the window reads them back through rows()) and the
    // words of the type column.
    void setRows(std::vector<calledstats::CalledStatRow> rows, const calledstats::CalledTexts& texts);
    const std::vector<calledstats::CalledStatRow>& rows() const { return rows_; }
    void setTitle(Column column, const QString& title);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<calledstats::CalledStatRow> rows_;
    calledstats::CalledTexts texts_;
    std::array<QString, ColumnCount> titles_;
};

}  // namespace klv
