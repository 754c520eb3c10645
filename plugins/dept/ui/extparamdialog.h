#pragma once
// TfrmExtParam: the property dialog of extensions (mellek.dbf), with their dated versions.

#include "plugins/dept/ui/unitparamdialog.h"

class QComboBox;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

class PayModeBox;

class TfrmExtParam : public UnitParamDialog {
    Q_OBJECT

public:
    explicit TfrmExtParam(UnitDialogContext ctx, QWidget* parent = nullptr);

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
    QLineEdit* edCim1_;
    QLineEdit* edCim2_;
    QLineEdit* edRoom_;
    TNumEdit* edDijsz_;
    TNumEdit* edElof_;
    PayModeBox* rgFizmod_;
    QComboBox* cbCsop_;
    QComboBox* cbSystem_;
};

}  // namespace klv::dept
