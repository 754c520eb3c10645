// TfrmUser: the operator's data (user.db of the shared data folder) and the working preferences
// that the main window keeps and writes to Kalvora.ini after this window.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace klv {

struct MainSettings;
class UserSession;
class WordTable;

class TfrmUser : public QDialog {
    Q_OBJECT

public:
    TfrmUser(MainSettings& settings, UserSession& session, RightProof<rights::WorkPref> right,
             QWidget* parent = nullptr);

    // A VAT or mask field left: a text that is no whole number, or a mask outside 0..6, is
    // reported and the field gets the focus back. False when it was reported.
    bool checkField(QLineEdit* field);
    std::string msg(std::string_view key) const;

    QTabWidget* pcUser = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edAddr = nullptr;
    QLineEdit* edAddr2 = nullptr;
    QLineEdit* edTel = nullptr;
    QLineEdit* edAA = nullptr;
    QLineEdit* edSZJ = nullptr;
    QLineEdit* edBszlsz = nullptr;
    QComboBox* cbLang = nullptr;
    QLineEdit* edMask = nullptr;
    QLineEdit* edMaskM = nullptr;
    QLineEdit* edAfa = nullptr;
    QLineEdit* edCurrency = nullptr;
    QLineEdit* edDbPath = nullptr;
    QCheckBox* chkPinMask = nullptr;
    QCheckBox* chkCilRemap = nullptr;
    QButtonGroup* rgCallType = nullptr;
    QButtonGroup* rgProvider = nullptr;
    QCheckBox* chkOneSys = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Closing writes the fields; a VAT or mask that is no valid number keeps the window open.
    void done(int result) override;

private:
    // Fills the fields from user.db and the settings.
    void FormActivate();
    MainSettings& s_;
    UserSession& session_;
    bool activated_ = false;
    bool checking_ = false;
    bool written_ = false;
    RightProof<rights::WorkPref> right_;
};

const WordTable& userWords();

}  // namespace klv
