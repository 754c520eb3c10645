#pragma once
// TfrmPinParam: the property dialog of PIN codes (pinkod.dbf), with their dated versions.

#include "plugins/dept/ui/personunitdialog.h"

namespace klv::dept {

class TfrmPinParam : public PersonUnitDialog {
    Q_OBJECT

public:
    explicit TfrmPinParam(UnitDialogContext ctx, QWidget* parent = nullptr);

protected:
    void showFields(const UnitFields& f) override;
    UnitFields shownFields() const override;
    void emptyForSeveral() override;

private:
    QLineEdit* edTorzs_;
};

}  // namespace klv::dept
