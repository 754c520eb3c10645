/*
 * Binds the shared bill-import window to the second operator's bill importer, handing on the
 * import right it was built with.
 */
#include "main/ui/mobile/pannonimportwindow.h"

#include "main/core/mobile/pannonimport.h"
#include "main/core/settings/mainsettings.h"

namespace klv {

TfrmPGSMImp::TfrmPGSMImp(MainSettings& settings, RightProof<rights::Imp> right, QWidget* parent)
    : BillImportWindow(settings, "frmPGSMImp", parent), right_(right)
{
}

mobile::BillImportResult TfrmPGSMImp::importBill(const std::string& path, Database& site)
{
    return mobile::ImportPannonBill(right_, path, site, s_.SharedDataPath, *this);
}

}  // namespace klv
