#pragma once
// TfrmCoGrpName: the properties of one trunk group: id, name, parent, service package, area
// prefix, tie-line and internal flags and the daily and monthly cost limits. A parent that is
// the group itself or one of its descendants can't be chosen.

#include "main/core/masterdata/trunkgroups.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace klv {

struct MainSettings;
class TNumEdit;
class WordTable;

class TfrmCoGrpName : public QDialog {
    Q_OBJECT

public:
    // A new group under proposedParent (nullopt: none), or the existing group `id`.
    TfrmCoGrpName(MainSettings& settings, bool isNew, int id, std::optional<int> proposedParent,
                  RightProof<rights::CoGroup> right, QWidget* parent = nullptr);

    void cbParentChange();
    void btnOkClick();

    // The group as the dialog saved it, and whether its parent changed.
    const TrunkGroup& group() const { return group_; }
    bool parentChanged() const { return parentChanged_; }

    QLineEdit* ed_id = nullptr;
    QLineEdit* ed_name = nullptr;
    QComboBox* cbParent = nullptr;
    QComboBox* cbSzolg = nullptr;
    QComboBox* cbPrk = nullptr;
    QCheckBox* chkAlv = nullptr;
    QCheckBox* chkBelso = nullptr;
    TNumEdit* edNLimMin = nullptr;
    TNumEdit* edNLimMax = nullptr;
    TNumEdit* edHLimMin = nullptr;
    TNumEdit* edHLimMax = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    bool isNew_;
    TrunkGroup group_;
    std::vector<TrunkGroup> groups_;
    int openedParent_ = -1;
    bool parentChanged_ = false;
    RightProof<rights::CoGroup> right_;
};

const WordTable& coGrpNameWords();

}  // namespace klv
