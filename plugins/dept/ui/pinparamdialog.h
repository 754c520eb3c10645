#pragma once
// TfrmPinParam: the property dialog of PIN codes (pinkod.dbf), with their dated versions.

#include "plugins/dept/ui/unitparamdialog.h"

class QComboBox;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

class PayModeBox;

class TfrmPinParam : public UnitParamDialog {
    Q_OBJECT

public:
    explicit TfrmPinParam(UnitDialogContext ctx, QWidget* parent = nullptr);

protected:
    void showFields(const UnitFields& f) override;
    UnitFields shownFields() const override;
    UnitFields newFields() const override;
    void emptyForSeveral() override;
    QLineEdit* keyEdit() const override { return edUnit_; }

private:
    QLineEdit* edUnit_;
    QLineEdit* edNev_;
    QLineEdit* edMusta_;
    QLineEdit* edMuend_;
    QLineEdit* edTorzs_;
    QLineEdit* edCim1_;
    QLineEdit* edCim2_;
    TNumEdit* edDijsz_;
    PayModeBox* rgFizmod_;
    QComboBox* cbSystem_;
    QComboBox* cbCsop_;
};

}  // namespace klv::dept
