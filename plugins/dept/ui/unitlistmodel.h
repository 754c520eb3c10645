#pragma once
// The rows of the unit list as a Qt model: the item captions of the chosen view, the detail
// columns, the unit icons, and the dragged keys.

#include "plugins/dept/core/unitlist.h"

#include <QAbstractTableModel>

namespace klv::dept {

// The MIME type of units dragged from the list: their keys, one per line.
inline constexpr const char* kUnitsMime = "application/x-kalvora-units";

class UnitListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit UnitListModel(QObject* parent = nullptr);

    void setRows(std::vector<UnitRow> rows, UnitKind kind, std::vector<std::string> captions);
    void setView(UnitView view);
    void setWords(UnitWords words) { words_ = std::move(words); }
    const std::vector<UnitRow>& rows() const { return rows_; }
    const UnitRow* row(int index) const;
    // Orders the rows by a column (see compareUnits).
    void sortBy(int column, int sign);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
    bool rightAligned(int column) const;

    std::vector<UnitRow> rows_;
    UnitKind kind_ = UnitKind::Extensions;
    UnitView view_ = UnitView::LargeIcons;
    UnitWords words_;
    std::vector<std::string> captions_;
};

}  // namespace klv::dept
