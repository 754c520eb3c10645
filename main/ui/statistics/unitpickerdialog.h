#pragma once
// TfrmStatValaszt: the unit picker of the statistics window ("Egységek kiválasztása"): the units
// of the window's statistics kind to choose from, and the chosen ones.

#include "main/core/statistics/statisticsunits.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace klv {

class TransferLists;

class TfrmStatValaszt : public QDialog {
    Q_OBJECT
public:
    TfrmStatValaszt(std::string siteFolder, int lang, QWidget* parent = nullptr);

    // Set by the window before each command.
    int UnitKind = 0;
    // The kind whose list is loaded; 0 until the first load.
    int LoadedKind = 0;
    // True after "Mégsem", false after OK.
    bool Cancelled = false;

    // The chosen units, in their order.
    std::vector<statistics::StatUnit> chosenUnits() const;
    std::vector<std::string> chosenCodes() const;
    // The window's own units (call types, number patterns): they replace the choice, and the
    // kind counts as loaded, so that the next command of another kind loads its list afresh.
    void setChosenCodes(int kind, const std::vector<std::string>& codes);

    // Loads the kind's list unless it is loaded already (what showing the dialog does).
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string siteFolder_;
    TransferLists* lists_;
    QListWidget* SrcList;
    QListWidget* DstList;
};

}  // namespace klv
