#pragma once
// TfrmExtParam: the property dialog of extensions (mellek.dbf), with their dated versions.

#include "plugins/dept/ui/personunitdialog.h"

namespace klv::dept {

class TfrmExtParam : public PersonUnitDialog {
    Q_OBJECT

public:
    explicit TfrmExtParam(UnitDialogContext ctx, QWidget* parent = nullptr);

protected:
    void showFields(const UnitFields& f) override;
    UnitFields shownFields() const override;

private:
    QLineEdit* edRoom_;
    TNumEdit* edElof_;
};

}  // namespace klv::dept
