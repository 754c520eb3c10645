#pragma once
// TfrmBatchCalc, "Opciók": the options dialog. Its controls are the program's live settings:
// every change goes into the options at once, "&Ok" also writes the options file and the
// autostart entry. The dialog is Hungarian only and never waits in a nested event loop, so the
// minute cycle goes on while it is open.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace klv::batch {

class BatchProgram;
struct BatchOptions;

class TfrmBatchCalc : public QDialog {
    Q_OBJECT
public:
    TfrmBatchCalc(BatchProgram& program, QWidget* parent = nullptr);

    // Puts the options into the controls and runs the enabling rules.
    void loadControls();

    void btnAddMailClick();
    void btnDelMailClick();
    void btnFileClick();
    // The event-log rows of this program, refilled each time the dialog is shown.
    void FormActivate();

    // Controls by their old names.
    QStackedWidget* pages = nullptr;
    QGroupBox* CalcModGroup = nullptr;
    QButtonGroup* calcModButtons = nullptr;
    QLabel* lblIdo = nullptr;
    QLineEdit* TimeEdit = nullptr;
    QCheckBox* chkCopy = nullptr;
    QLineEdit* edCopy = nullptr;
    QPushButton* btnFile = nullptr;
    QCheckBox* chkAuto = nullptr;
    QCheckBox* chkMail = nullptr;
    QGroupBox* gboxLog = nullptr;
    QLineEdit* edMailAddr = nullptr;
    QPushButton* btnAddMail = nullptr;
    QListWidget* lbAddr = nullptr;
    QPushButton* btnDelMail = nullptr;
    QLineEdit* edSubj = nullptr;
    QCheckBox* chkAlarm = nullptr;
    QGroupBox* gBoxAlarm = nullptr;
    QCheckBox* chkAlarmAdmin = nullptr;
    QCheckBox* chkAlarmWD = nullptr;
    QCheckBox* chkAlarmWC = nullptr;
    QCheckBox* chkAlarmDept = nullptr;
    QLineEdit* edAlarmSubj = nullptr;
    QLineEdit* edSMTPHost = nullptr;
    QLineEdit* edPort = nullptr;
    QLineEdit* edFrom = nullptr;
    QLineEdit* edRetAddr = nullptr;
    QLineEdit* edAzon = nullptr;
    QGroupBox* rgSMTPAuth = nullptr;
    QButtonGroup* authButtons = nullptr;
    QLineEdit* edUser = nullptr;
    QLineEdit* edPass = nullptr;
    QPlainTextEdit* MemLog = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnOkClick();
    // The page of that index shown, its selector checked.
    void showPage(int index);
    void buildSystemPage(QWidget* page);
    void buildAdminPage(QWidget* page);
    void buildAlarmPage(QWidget* page);
    void buildSmtpPage(QWidget* page);
    void buildLogPage(QWidget* page);
    void connectControls();
    void applyEnabling();
    void showError(const QString& text, QWidget* focus = nullptr);
    BatchOptions& options();

    BatchProgram& program_;
    bool loading_ = false;
};

}  // namespace klv::batch
