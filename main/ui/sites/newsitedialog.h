// TSysNewSet: creates a site, its folder under the shared data folder and its SYS.DBF record.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QButtonGroup;

namespace klv {

struct MainSettings;
class WordTable;

class TSysNewSet : public QDialog {
    Q_OBJECT

public:
    // Opening: the proposed name, folder and node, the exchange types and the existing sites.
    TSysNewSet(MainSettings& settings, RightProof<rights::Sites> right, QWidget* parent = nullptr);

    void btnOkClick();
    std::string msg(std::string_view key) const;

    QLineEdit* edtName = nullptr;
    QLineEdit* edtDir = nullptr;
    QLineEdit* edtNod = nullptr;
    QComboBox* cmbTipus = nullptr;
    QButtonGroup* rgOnline = nullptr;
    QListWidget* lbSites = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    int newSysId() const { return newId_; }

private:
    void fail(QLineEdit* field, const std::string& text);

    MainSettings& s_;
    int newId_ = 1;
    bool singleSite_ = false;
    std::string route_;
    RightProof<rights::Sites> right_;
};

const WordTable& sysNewSetWords();
// The captions of the collection kinds, index = SYS.DBF ONLINE.
const char* const* collectionKinds();
inline constexpr int kCollectionKindCount = 5;

}  // namespace klv
