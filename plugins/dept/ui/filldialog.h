#pragma once
// TfrmFill: the dialog of bulk creation: a numbered run of units of the shown kind.

#include "plugins/dept/core/bulkcreation.h"

#include <QDialog>

class QLineEdit;

namespace klv::dept {

class TfrmFill : public QDialog {
    Q_OBJECT

public:
    TfrmFill(int lang, int siteId, UnitKind kind, std::string siteFolder, std::string sharedFolder,
             QWidget* parent = nullptr);

    // The number of units the last OK made.
    int made() const { return made_; }

private:
    void btnOKClick();
    int lang_;
    int siteId_;
    UnitKind kind_;
    std::string siteFolder_;
    std::string sharedFolder_;
    int made_ = 0;
    QLineEdit* edFrom_;
    QLineEdit* edTo_;
    QLineEdit* edFormat_;
};

}  // namespace klv::dept
