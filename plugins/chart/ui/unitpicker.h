#pragma once
// TfrmGetUnits: the unit picker of the occupancy charts ("Egységek kiválasztása"): a tree of
// cost centres with their extensions, or of line groups with their trunk lines, several nodes
// selectable. "Ok" writes the chosen units into tmpChart.db of the data folder.

#include "plugins/chart/core/occupancy.h"

#include <QDialog>

#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace klv::chart {

class TfrmGetUnits : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGetUnits(QWidget* parent = nullptr);

    // Shows the picker modally for the mode and the data folder; the modal result.
    int Execute(UnitMode mode, const std::string& dataFolder);

    // The tree filled afresh (each time the picker opens).
    void fillTree();
    // The units of the selection into tmpChart.db; for "Ok".
    void saveSelection();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadChildren(QTreeWidgetItem* group);
    void treeExpanded(QTreeWidgetItem* item);
    void btnOkClick();

    UnitMode mode_ = UnitMode::Extensions;
    std::string dataFolder_;
    QTreeWidget* tree_ = nullptr;
};

}  // namespace klv::chart
