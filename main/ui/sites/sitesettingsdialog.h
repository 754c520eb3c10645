// TSysName: the settings of every site (SYS.DBF), one site at a time. Switching sites and "OK"
// save the shown site first; a rename is written at once.
#pragma once

#include "main/core/sites/siterecord.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace klv {

struct MainSettings;
class WordTable;

class TSysName : public QDialog {
    Q_OBJECT

public:
    // Opening: the current site (MainSettings::CurSysName) is chosen and loaded.
    TSysName(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    const std::string& rememberedName() const { return remembered_; }

    QTabWidget* pcSite = nullptr;
    QLineEdit* edtSysName = nullptr;
    QComboBox* cmbTipus = nullptr;
    QLineEdit* edtNod = nullptr;
    QLineEdit* edtV24 = nullptr;
    QLineEdit* edtExeDir = nullptr;
    QLineEdit* edtDbPath = nullptr;
    QLineEdit* edtPrk = nullptr;
    QLineEdit* edtCity = nullptr;
    QLineEdit* edtDefKorz = nullptr;
    QLineEdit* edtRoute = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* edtDir = nullptr;
    QButtonGroup* rgOnline = nullptr;
    QComboBox* cmbComPort = nullptr;
    QComboBox* cmbComSpeed = nullptr;
    QLabel* lblTelszam = nullptr;
    QLineEdit* edtTelszam = nullptr;
    QLabel* lblTel2 = nullptr;
    QLineEdit* edtTel2 = nullptr;
    QLabel* lblComSpeed = nullptr;
    QCheckBox* chkManualis = nullptr;
    QPushButton* btnRecDef = nullptr;
    QLabel* lblTipusHint = nullptr;         // why "OK" waits while no type is chosen
    QPushButton* btnTipusRecDef = nullptr;  // the layout editor, while there is no layout
    QComboBox* cmbMelFizm = nullptr;
    QLineEdit* edtMelImpd = nullptr;
    QLineEdit* edtExtWatch = nullptr;
    QLineEdit* edtMelElof = nullptr;
    QComboBox* cmbCoMod = nullptr;
    QLineEdit* edtCoMint = nullptr;
    QLineEdit* edtCoMaxt = nullptr;
    QLineEdit* edtCoLevon = nullptr;
    QLineEdit* edtCoElof = nullptr;
    QComboBox* cmbPinFizm = nullptr;
    QLineEdit* edtPinImpd = nullptr;
    QCheckBox* chkPinfigyel = nullptr;
    QComboBox* cmbAccFizm = nullptr;
    QLineEdit* edtAccImpd = nullptr;
    QCheckBox* chkAccFigyel = nullptr;
    QCheckBox* chkImpMod = nullptr;
    QLineEdit* edtImpDij = nullptr;
    QComboBox* cmbSites = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void LoadSite(const std::string& name);
    // Writes the shown fields into the remembered site's row; false (after telling the user)
    // when a field holds no number where one belongs.
    bool SaveSite();
    void cmbSitesChange(int index);
    void edtSysNameExit();
    void btnOKClick();
    void cmbComPortChange();
    void updateSwitches();
    // "Rekord leírók ...": saves the site, opens the layout editor with the collection folder's
    // raw records in its monitor, then offers the layouts again.
    void btnRecDefClick();
    QWidget* buildGeneral();
    QWidget* buildCollecting();
    QWidget* buildDefaults();
    void fillTypes(const std::string& keep);
    void updateTipusHint();
    void fillPayModes();
    // A numeric field that lost the focus: a text that is no number is reported and the field
    // gets the focus back.
    void checkNumber(QLineEdit* field);
    void focusField(QLineEdit* field);
    bool numbersValid();
    std::vector<QLineEdit*> numberFields() const;
    SysRecord shownRecord(bool& valid);

    MainSettings& s_;
    std::string remembered_;
    SysRecord loaded_;
    int shownSite_ = -1;
    bool loading_ = false;
    RightProof<rights::Sites> right_;
};

const WordTable& sysNameWords();

}  // namespace klv
