// Tfrm_called: the called-number statistics window. It shows the collected period's priced
// outgoing calls summed per called number (through the core's calledStatistics), lets the user
// declare a number official, private or unknown, and exports or prints the statistics.
#pragma once

#include "main/core/calledstats/calledexport.h"
#include "main/core/calledstats/calledmarking.h"
#include "main/core/calledstats/calledstatistics.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTableView;

namespace klv {

class CalledTableModel;
struct MainSettings;
class Tfrm_callcofilt;

class Tfrm_called : public QDialog {
    Q_OBJECT

public:
    explicit Tfrm_called(const MainSettings& settings, RightProof<rights::Called> right, QWidget* parent = nullptr);
    ~Tfrm_called() override;

    std::string msg(std::string_view key) const;
    const std::vector<calledstats::CalledStatRow>& rows() const;
    const calledstats::CalledStatsQuery& query() const { return query_; }
    // The current row of the grid; -1 for none.
    int currentRow() const;

    // Hooks for tests: the export file's choice (path and file type 1 xls, 2 text), the name
    // prompt and the printer set-up.
    std::function<std::optional<std::pair<std::string, int>>()> chooseExportFile;
    std::function<bool(QPrinter& printer)> setUpPrinter;

    // The handlers.
    void FormActivate();
    void HivClick();
    void MagClick();
    void IsmClick();
    void mnuCoFiltClick();
    void mnuExpClick();
    void mnuPrintClick();
    void mnuGroupClick(bool grouped);
    void mnuUnitsClick(calledstats::Units units);
    void sortButtonClick(calledstats::SortKey key, bool down);
    void rgModeClick();
    void edSearchChange(const QString& text);

    Tfrm_callcofilt& exclusionDialog() { return *exclusion_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    calledstats::CalledTexts texts() const;
    void rerun(const std::string& keepNumber = {});
    void setType(calledstats::CallType type);
    void showRows();

    const MainSettings& settings_;
    calledstats::CalledStatsQuery query_;
    Tfrm_callcofilt* exclusion_ = nullptr;
    bool activated_ = false;

    QTableView* DBGrid1 = nullptr;
    CalledTableModel* model_ = nullptr;  // holds the rows shown
    QLineEdit* edSearch = nullptr;
    std::vector<QPushButton*> sortButtons_;
    QRadioButton* rbAsc = nullptr;
    QRadioButton* rbDesc = nullptr;
    QCheckBox* cbAskName = nullptr;
    QAction* mnuGroup = nullptr;
    QAction* mnuDeptExt = nullptr;
    QAction* mnuDeptPin = nullptr;
    RightProof<rights::Called> right_;
};

}  // namespace klv
