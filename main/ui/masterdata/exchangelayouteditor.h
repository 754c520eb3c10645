// TfrmKpLeir: the exchange record layouts of KOZPONT.DB. A layout is chosen by name and its
// positions, lengths, characters and switches edited; a new name typed in the combo makes a new
// layout from the values shown or renames the current one. The record monitor below shows sample
// raw records, and the column and length of what is selected in them.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmKpLeir : public QDialog {
    Q_OBJECT

public:
    TfrmKpLeir(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    const std::string& currentName() const { return current_; }
    // The numeric edit of a column ("EXTP"), for the tests.
    QLineEdit* numberEdit(const char* column) const;

    QComboBox* cbKozpont = nullptr;
    QCheckBox* chkStart = nullptr;
    QButtonGroup* rgDur = nullptr;
    QCheckBox* chkExtName = nullptr;
    QCheckBox* chkMonth = nullptr;
    QCheckBox* chkImpDij = nullptr;
    QCheckBox* chkOfficialWatch = nullptr;
    QCheckBox* chkCSV = nullptr;
    QLineEdit* edCSV = nullptr;
    QLineEdit* edIncChar = nullptr;
    QLineEdit* edPrivChar = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lblSelS = nullptr;
    QLabel* lblSelL = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormActivate();
    // The combo text changed: the layout of that name is shown, when there is one.
    void cbKozpontChange();
    // The combo left: a name that is no layout asks whether to create one or rename the current.
    void cbKozpontExit();
    void edChange();
    // A numeric edit left: a text that is no whole number is reported and the edit gets the focus
    // back. False when it was reported.
    bool edExit(QLineEdit* edit);
    void btnModifyClick();
    void btnDeleteClick();
    // Closing: unsaved changes are offered for saving once.
    void FormClose();
    void CalcSelection();
    struct Control {
        const char* column;
        QWidget* widget;
    };
    QLineEdit* numeric(QWidget* parent, const char* name, const char* column);
    QLineEdit* textEdit(QWidget* parent, const char* name, const char* column, int maxLength);
    QCheckBox* check(QWidget* parent, const char* name, const char* column);
    QWidget* buildFields();
    QWidget* buildMoments();
    QWidget* buildMarks();
    QWidget* buildMonitor();
    std::map<std::string, std::string> shownValues() const;
    void showValues(const std::map<std::string, std::string>& values);
    void fillNames();
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    std::vector<Control> controls_;
    std::vector<QLineEdit*> numbers_;
    std::string current_;
    bool loading_ = false;
    bool exiting_ = false;
    bool activated_ = false;
    bool closing_ = false;
    QLineEdit* refocused_ = nullptr;  // the edit a refused number sent the focus back to
    RightProof<rights::Sites> right_;
};

const WordTable& kpLeirWords();

}  // namespace klv
