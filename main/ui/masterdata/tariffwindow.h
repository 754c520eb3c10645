#pragma once
// TfrmDijak: the tariff table editor. For one service package it lists the tariffs, shows one
// version of the chosen tariff on three pages (base data; fees with the hour grid; metering mode
// and first-period rule), writes every change as its control is left, creates tariffs, closes
// the current version at a date while keeping a copy as the new current one, and deletes
// versions.

#include "main/core/masterdata/tarifffees.h"
#include "main/core/masterdata/tariffstore.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <array>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace klv {

struct MainSettings;
class CommandRights;
class TNumEdit;
class WordTable;
class ZoneGrid;

class TfrmDijak : public QDialog {
    Q_OBJECT

public:
    TfrmDijak(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent = nullptr);

    void FormCreate();
    void cbSzolgChange();
    // Shows the chosen tariff; a click on the list starts again from its current version.
    void lbTablakClick(bool byClick = true);
    void cbValidChange();
    // Writes the base and mode fields of the shown version; false when a field was refused.
    bool edNevExit();
    // Writes the fees of the shown version; false when a fee is no number (`left`: the edit).
    bool eDijExit(QLineEdit* left);
    void RgDijDispClick();
    void chkElsoImpClick();
    void cbModChange();
    void btnNewClick();
    void btnDelClick();
    void btnValidClick();
    void btnDijCsopClick();
    void btnZoNameClick();
    void setZone(int row, int column, char digit);

    std::string msg(std::string_view key) const;
    // The shown version, nullopt without a tariff.
    std::optional<TariffKey> shownKey() const;
    FeeDisplay feeDisplay() const;

    QComboBox* cbSzolg = nullptr;
    QListWidget* lbTablak = nullptr;
    QComboBox* cbValid = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnValid = nullptr;
    QPushButton* btnOk = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* edNev = nullptr;
    QLineEdit* edID = nullptr;
    TNumEdit* edKedv = nullptr;
    TNumEdit* edHossz = nullptr;
    QComboBox* cbDijCsop = nullptr;
    QPushButton* btnDijCsop = nullptr;
    QPushButton* btnZoName = nullptr;
    QGroupBox* RgDijDisp = nullptr;
    std::array<QRadioButton*, 3> rbDisplay{};
    std::array<QLineEdit*, 10> eDij{};
    std::array<QLineEdit*, 10> eAlap{};
    ZoneGrid* grdZona = nullptr;
    QComboBox* cbMod = nullptr;
    QLineEdit* edTime = nullptr;
    QCheckBox* chkElsoImp = nullptr;
    QGroupBox* gbElso = nullptr;
    TNumEdit* edElsoSec = nullptr;
    QComboBox* cbElsoDij = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void fillPackages();
    void fillChargeGroups();
    void showVersion(const TariffRow& row);
    void showFees();
    void fillValidCombo(const std::vector<TariffRow>& versions);
    void selectChargeGroup(int id);
    int packageId() const;
    int tariffNumber() const;
    TariffBase baseFromFields() const;
    // Says why an entry is refused and puts the focus back into its field once the focus change
    // in progress has ended.
    void refuse(QWidget* field, const std::string& message, const std::string& caption);
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    TariffStore store_;
    std::optional<TariffRow> shown_;
    bool filling_ = false;
    // From a refusal until the focus is back in the refused field: the fields left meanwhile
    // (the message box takes the focus, the refocus takes it back) were not left by the user and
    // would only report the same entry again.
    bool refusing_ = false;
    RightProof<rights::Dij> right_;
};

const WordTable& dijakWords();

// Opens the tariff tables modally where the user's level may, from whichever window: the refusal
// is told where it may not. Whether the window opened.
bool showTariffWindow(MainSettings& settings, const CommandRights& rights, QWidget* parent);

}  // namespace klv
