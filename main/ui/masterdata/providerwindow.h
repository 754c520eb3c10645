#pragma once
// TfrmSzolgN: the service providers: add, rename, delete (only one without packages), and the
// way to their packages.

#include "main/core/users/commandrights.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmSzolgN : public QDialog {
    Q_OBJECT

public:
    // rights: the user's, handed to the packages window for its tariff tables.
    TfrmSzolgN(MainSettings& settings, CommandRights rights, RightProof<rights::Szolg> right,
               QWidget* parent = nullptr);

    void FormCreate();
    void lbSzolgClick();
    void edNameChange();
    void btnNewClick();
    void btnModClick();
    void btnDelClick();
    void btnCsomClick();

    QListWidget* lbSzolg = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnCsom = nullptr;
    QPushButton* btnOk = nullptr;

private:
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    CommandRights rights_;
    RightProof<rights::Szolg> right_;
};

const WordTable& szolgNWords();

}  // namespace klv
