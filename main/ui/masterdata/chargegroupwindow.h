/*
 * Declares the charge group dialog, whose public widgets and handlers are the ones its own
 * connections drive. right_ is handed to every ChargeGroups write, and with no first-show flag
 * each showEvent reloads the list.
 */
#pragma once
// TfrmDijCsop: the charge groups a tariff names (DIJCSOP.DB): add, rename, re-code and delete.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmDijCsop : public QDialog {
    Q_OBJECT

public:
    TfrmDijCsop(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent = nullptr);

    void FormActivate();
    void lbDijCsopClick();
    void edNameChange();
    void edSAPChange();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();

    QListWidget* lbDijCsop = nullptr;
    QLineEdit* edID = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edSAP = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    RightProof<rights::Dij> right_;
};

const WordTable& dijCsopWords();

}  // namespace klv
