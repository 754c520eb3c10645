#pragma once
// What the dialogs of extensions and PIN codes share beyond the version scheme: the fields of
// a unit that belongs to a person (key, name, working time, address, price multiplier, pay
// mode, cost centre, exchange). Each dialog adds its own fields and lays out the form.

#include "plugins/dept/ui/unitparamdialog.h"

class QComboBox;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

class PayModeBox;

class PersonUnitDialog : public UnitParamDialog {
    Q_OBJECT

protected:
    PersonUnitDialog(UnitKind kind, UnitDialogContext ctx, const WordTable& words, QWidget* parent);

    void showFields(const UnitFields& f) override;
    UnitFields shownFields() const override;
    UnitFields newFields() const override;
    void emptyForSeveral() override;
    QLineEdit* keyEdit() const override { return edUnit_; }

    QLineEdit* edUnit_;
    QLineEdit* edNev_;
    QLineEdit* edMusta_;
    QLineEdit* edMuend_;
    QLineEdit* edCim1_;
    QLineEdit* edCim2_;
    TNumEdit* edDijsz_;
    PayModeBox* rgFizmod_;
    QComboBox* cbCsop_;
    QComboBox* cbSystem_;
};

}  // namespace klv::dept
