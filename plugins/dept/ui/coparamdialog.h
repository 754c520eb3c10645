#pragma once
// TfrmCoParam: the property dialog of trunk lines (pabx4.dbf), with their dated versions. The
// structure window files lines under cost centres; the desktop program's trunk-group window
// uses the same dialog with the cost-centre mode off (see UnitDialogContext).

#include "plugins/dept/ui/unitparamdialog.h"

class QComboBox;
class QRadioButton;
class QGroupBox;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

class TfrmCoParam : public UnitParamDialog {
    Q_OBJECT

public:
    explicit TfrmCoParam(UnitDialogContext ctx, QWidget* parent = nullptr);

protected:
    void showFields(const UnitFields& f) override;
    UnitFields shownFields() const override;
    UnitFields newFields() const override;
    void emptyForSeveral() override;
    QLineEdit* keyEdit() const override { return edPort_; }

private:
    QLineEdit* edPort_;
    QLineEdit* edTelsz_;
    QLineEdit* edMint_;
    QLineEdit* edLevt_;
    QLineEdit* edMaxt_;
    QGroupBox* rgMod_;
    QRadioButton* estimated_;
    QRadioButton* measured_;
    TNumEdit* edElof_;
    QComboBox* cbKtgh_;
    QComboBox* cbCsop_;
};

}  // namespace klv::dept
