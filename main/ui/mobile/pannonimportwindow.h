#pragma once
// TfrmPGSMImp: the import of the second operator's bill.

#include "main/ui/mobile/billimportwindow.h"
#include "platform/rights/rightproof.h"

namespace klv {

class TfrmPGSMImp : public BillImportWindow {
    Q_OBJECT

public:
    explicit TfrmPGSMImp(MainSettings& settings, RightProof<rights::Imp> right, QWidget* parent = nullptr);

protected:
    mobile::BillImportResult importBill(const std::string& path, Database& site) override;

private:
    RightProof<rights::Imp> right_;
};

}  // namespace klv
