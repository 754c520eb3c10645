// TReportForm: the detailed-list window. The user picks units of one kind (trunk ports,
// extensions, cost centres, account codes or PIN codes), the filters, the output and the
// columns, all kept in a filter profile; "&Ok" makes the lists through the core's
// ListGenerator and shows them in the list viewer or writes them to files.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/calls/lookups.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/reportunits.h"
#include "platform/rights/rightproof.h"
#endif

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTabWidget;

namespace klv {

struct MainSettings;
class ListTableModel;
class TableChecks;
class TableTransfer;
class TDM1;
class TReporter2;
class UserSession;
class WordTable;

class TReportForm : public QDialog {
    Q_OBJECT

public:
    TReportForm(MainSettings& settings, UserSession& session, TableChecks& checks, const TDM1* dataModule,
                int& reporterCount, std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent = nullptr);
    ~TReportForm() override;

    // The unit kind; 255 until the opener sets one.
    int mode = 255;
    void setKind(lists::UnitKind kind);
    // The opener's units, into the pool.
    void AddUnit(const std::string& code, const std::string& name);
    void AddUnitNod(const std::string& code, const std::string& name, int nod);
    void AddUnitParent(const std::string& code, const std::string& name, const std::string& parent);
    // Empties both unit lists.
    void FreeUnitObjects();
    void FillSourceList(int node);

    std::string msg(std::string_view key) const;

    // The handlers.
    void FormActivate();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void IncAllBtnClick();
    void ExAllBtnClick();
    void SortListClick();
    void edFindChange();
    void cbSystemChange();
    void btnSelectAllClick();
    void cbProfilChange();
    void rgReszletClick();
    void chkAutoSaveClick();
    void grpFileFormChange();
    void CheckBoxClick();
    void OkBtnClick();
    void CancelBtnClick();

    // The units on offer and chosen, in list order.
    std::vector<lists::ReportUnit> sourceUnits() const;
    std::vector<lists::ReportUnit> chosenUnits() const;
    // The text a unit list shows for a unit.
    std::string unitListText(const lists::ReportUnit& unit) const;

    // The list viewer a list is shown in; tests look at it here. Made per list.
    std::function<void(TReporter2& viewer)> onViewerShown;
    // The writers of list files (kinds 1 to 5), each giving the path it wrote; their choices are
    // offered once set.
    void setListFileWriter(std::function<std::string(const lists::GeneratedList&)> writer);
    // The table import, export and printing of the customer-number window the viewer's F9 shows.
    void setTableTransfer(TableTransfer* transfer);

    QTabWidget* PageControl1 = nullptr;
    QListWidget* SrcList = nullptr;
    QListWidget* DstList = nullptr;
    QPushButton* IncludeBtn = nullptr;
    QPushButton* ExcludeBtn = nullptr;
    QPushButton* IncAllBtn = nullptr;
    QPushButton* ExAllBtn = nullptr;
    QRadioButton* rbSortCode = nullptr;
    QRadioButton* rbSortName = nullptr;
    QCheckBox* cbDispSzam = nullptr;
    QCheckBox* cbDispNev = nullptr;
    QCheckBox* cbAlcsop = nullptr;
    QLineEdit* edFind = nullptr;
    QComboBox* cbSystem = nullptr;
    QCheckBox* chkNemz = nullptr;
    QCheckBox* chkBelf = nullptr;
    QCheckBox* chkMobil = nullptr;
    QCheckBox* chkHelyi = nullptr;
    QLineEdit* edNemz = nullptr;
    QLineEdit* edBelf = nullptr;
    QLineEdit* edMobil = nullptr;
    QLineEdit* edHelyi = nullptr;
    QCheckBox* chkHiv = nullptr;
    QCheckBox* chkMag = nullptr;
    QCheckBox* chkIsm = nullptr;
    QCheckBox* chkPin = nullptr;
    QCheckBox* chkAcc = nullptr;
    QRadioButton* rgReszlet0 = nullptr;
    QRadioButton* rgReszlet1 = nullptr;
    QLabel* lblErth = nullptr;
    QLineEdit* edErth = nullptr;
    QLabel* lblIdoh = nullptr;
    QLineEdit* edIdoh = nullptr;
    QListWidget* lbSystems = nullptr;
    QCheckBox* chkTMobils = nullptr;
    QCheckBox* chkAutoSave = nullptr;
    QGroupBox* grpSeparated = nullptr;
    QButtonGroup* separated = nullptr;
    QGroupBox* grpFileForm = nullptr;
    QButtonGroup* fileForm = nullptr;
    QCheckBox* cbAutoOpen = nullptr;
    QCheckBox* columnBoxes[17] = {};
    QCheckBox* chkExtn = nullptr;
    QCheckBox* chkPinn = nullptr;
    QCheckBox* chkPins = nullptr;
    QComboBox* cbOrder = nullptr;
    QRadioButton* rgOrder0 = nullptr;
    QRadioButton* rgOrder1 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QComboBox* cbProfil = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Output;
    void moveItem(QListWidget* from, int row, QListWidget* to);
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveAll(QListWidget* from, QListWidget* to);
    void updateMoveButtons();
    void addItem(QListWidget* list, const lists::ReportUnit& unit);
    std::vector<lists::ReportUnit> units(const QListWidget* list) const;
    lists::FilterProfile profileFromControls() const;
    lists::ColumnView viewFromControls() const;
    std::vector<int> selectedNodes() const;
    void openGrid();
    void applyColumnTicks();
    void run(const std::function<void()>& handler);
    std::string iniPath() const;
    // A run that failed: the reason, the lists saved or written before it and the units that
    // got none.
    void showListsFailure(const std::string& reason, const std::vector<std::string>& saved,
                          const std::vector<std::string>& notSaved, const std::string& siteFolder);

    MainSettings& settings_;
    UserSession& session_;
    TableChecks& checks_;
    const TDM1* dataModule_;
    int& reporterCount_;
    std::optional<RightProof<rights::LstDel>> mayDelete_;
    std::vector<lists::ReportUnit> pool_;
    ListTableModel* gridModel_ = nullptr;
    Lookups lookups_;
    std::function<std::string(const lists::GeneratedList&)> fileWriter_;
    std::vector<std::string> filesWritten_;  // of the run, to say where they went
    TableTransfer* tableTransfer_ = nullptr;
    DateTime periodStart_, periodEnd_;
    Time windowStart_, windowEnd_;
    int profileId_ = -1;
    bool cancel_ = false;
    bool running_ = false;
    bool loading_ = false;
};

const WordTable& reportWindowWords();

}  // namespace klv
