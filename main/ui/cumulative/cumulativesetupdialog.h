// TGongySetup: the settings of the cumulative-list window ("Beállítások"): the list profiles
// (call directions and kinds, minimum times, value limit, mobile costs, sites, trunk groups),
// the profile in use and the window's fee, rounding and valued-calls switches.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/cumulative/cumulativeprofile.h"
#endif

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace klv {

class Database;
struct MainSettings;

class TGongySetup : public QDialog {
    Q_OBJECT

public:
    TGongySetup(Database& shared, Database& site, const MainSettings& settings, QWidget* parent = nullptr);

    // The profile name handed in before showing and the one confirmed when closing.
    std::string ProfileName;

    void setSwitches(bool fees, int feeSource, bool roundNet, bool valuedOnly);
    bool subscriptionFees() const;
    int feeSource() const;
    bool roundNet() const;
    bool valuedCallsOnly() const;
    // The ids of the trunk groups in "Fővonalak".
    std::vector<int> includedGroups() const;

    void FormActivate();
    void cbProfilChange();
    // Stores the profile on screen under the profile text (nothing for an empty text).
    void FormClose();

    QCheckBox *chkInt, *chkMob, *chkNat, *chkLoc;
    QLineEdit *ed_tint, *ed_tmob, *ed_tnat, *ed_tloc;
    QCheckBox *chkHiv, *chkMag, *chkIsm, *chkPin, *chkAcc, *chkMH, *chkVal, *ChkElof, *cbKerekNetto;
    QLineEdit* ed_MinLim;
    QRadioButton *rbTrunk, *rbExtension;
    QListWidget *lbSystems, *DstList, *SrcList;
    QComboBox* cbProfil;

protected:
    void showEvent(QShowEvent* event) override;

private:
    cumulative::CumulativeProfile onScreen() const;
    void show(const cumulative::CumulativeProfile& p);
    void move(QListWidget* from, QListWidget* to, bool all);

    Database& shared_;
    Database& site_;
    std::optional<int> shownId_;
};

}  // namespace klv
