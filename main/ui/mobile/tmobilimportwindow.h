#pragma once
// TfrmTMobilImp: the import of the first operator's bill; asks the year of its items.

#include "main/ui/mobile/billimportwindow.h"
#include "platform/rights/rightproof.h"

namespace klv {

class TfrmTMobilImp : public BillImportWindow {
    Q_OBJECT

public:
    explicit TfrmTMobilImp(MainSettings& settings, RightProof<rights::Imp> right, QWidget* parent = nullptr);

protected:
    bool prepare() override;
    mobile::BillImportResult importBill(const std::string& path, Database& site) override;

private:
    std::string year_;
    RightProof<rights::Imp> right_;
};

}  // namespace klv
