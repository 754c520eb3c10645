#pragma once
// Tfrmtelcsop: the categories of the customer numbers (TSZCS.DBF): name and note of each,
// changed, added as new or deleted.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class Tfrmtelcsop : public QDialog {
    Q_OBJECT

public:
    Tfrmtelcsop(MainSettings& settings, RightProof<rights::Numbers> right, QWidget* parent = nullptr);

    void FormActivate();
    void lbNevClick();
    void btn_ModClick();
    void btn_NewClick();
    void btn_DelClick();

    QListWidget* lbNev = nullptr;
    QLineEdit* ed_nev = nullptr;
    QLineEdit* ed_megj = nullptr;
    QPushButton* btn_Mod = nullptr;
    QPushButton* btn_New = nullptr;
    QPushButton* btn_Del = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Mirrors the rules of a category's name on the two buttons.
    void editChanged();
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    int code_ = 0;
    QString name_;  // the name of the current category, code_
    RightProof<rights::Numbers> right_;
};

const WordTable& telcsopWords();

}  // namespace klv
