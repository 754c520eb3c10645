/*
 * Binds the shared bill-import window to the first operator's importer; before an import it asks
 * for the year of the bill's items and hands that year on.
 */
#include "main/ui/mobile/tmobilimportwindow.h"

#include "common/clock.h"
#include "main/core/mobile/tmobilimport.h"
#include "main/core/settings/mainsettings.h"
#include "platform/notify/notifier.h"

namespace klv {

TfrmTMobilImp::TfrmTMobilImp(MainSettings& settings, RightProof<rights::Imp> right, QWidget* parent)
    : BillImportWindow(settings, "frmTMobilImp", parent), right_(right)
{
}

bool TfrmTMobilImp::prepare()
{
    const std::string preset = std::to_string(Clock::today().year);
    // A cancelled box keeps the preset year.
    year_ = askText("Évszám", "Kérem adja be a hívásokhoz tartozó évszámot", preset).value_or(preset);
    // Always returns true, whatever the box gave; the year stays unchecked text and goes unchanged
    // to the importer in importBill.
    return true;
}

mobile::BillImportResult TfrmTMobilImp::importBill(const std::string& path, Database& site)
{
    return mobile::ImportTMobilBill(right_, path, year_, site, s_.SharedDataPath, *this);
}

}  // namespace klv
