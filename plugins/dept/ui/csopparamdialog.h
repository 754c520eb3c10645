#pragma once
// TfrmCsopParam: the property dialog of a group (cost centre) of csoport.dbf.

#include "plugins/dept/core/groupstore.h"
#include "plugins/dept/ui/unitparamdialog.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

class PayModeBox;

class TfrmCsopParam : public QDialog {
    Q_OBJECT

public:
    // code: the group to edit, or for a new group the group to file it under.
    TfrmCsopParam(UnitDialogContext ctx, int defaultPackage, std::string code, bool isNew, QWidget* parent = nullptr);

    // Whether OK changed the group's parent (the tree is then built again).
    bool parentChanged() const { return parentChanged_; }
    // The code of the group stored by OK.
    std::string storedCode() const;

private:
    void btnOkClick();
    void load();
    void codeEdited();
    void sapEdited();
    void parentChosen();
    GroupFields shownFields() const;

    UnitDialogContext ctx_;
    int defaultPackage_;
    std::string code_;
    bool isNew_;
    std::string firstParent_;
    bool parentChanged_ = false;

    QLineEdit* edId_;
    QLabel* pnlKod_;
    QLineEdit* edNev_;
    QLineEdit* edCim1_;
    QLineEdit* edCim2_;
    QLineEdit* edMobil_;
    QLineEdit* edEmail_;
    TNumEdit* edNlimmin_;
    TNumEdit* edNlimmax_;
    TNumEdit* edHlimmin_;
    TNumEdit* edHlimmax_;
    PayModeBox* rgFizmod_;
    QComboBox* cbParent_;
    QComboBox* cbSzolg_;
    QLineEdit* edSap_;
    QLabel* pnlSap_;
    QCheckBox* chkAktiv_;
    QPushButton* btnOk_;
};

}  // namespace klv::dept
