#pragma once
// TfrmClonCsom: offered whenever a package is created: the package whose place choices and
// current tariffs the new one starts with, or "Nincs klónozás" for an empty package.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QComboBox;
class QProgressBar;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmClonCsom : public QDialog {
    Q_OBJECT

public:
    // target: the id of the package being created; only its rows are written.
    TfrmClonCsom(MainSettings& settings, int target, RightProof<rights::Szolg> right, QWidget* parent = nullptr);

    void btnOkClick();

    QComboBox* cbClon = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnOk = nullptr;

private:
    MainSettings& s_;
    int target_;
    RightProof<rights::Szolg> right_;
};

const WordTable& clonCsomWords();

}  // namespace klv
