/*
 * Sets the viewer's export, print and register commands; settings is captured by reference and
 * transfer by pointer, so both must outlive the viewer. Export runs a ListExportCommand over the
 * viewer. Print opens the print window with the viewer's rights, folder and table. The register
 * command is set only when a transfer is given.
 */
#include "main/ui/lists/viewercommands.h"

#include "main/ui/lists/listexportcommand.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/printwindow.h"
#include "main/ui/masterdata/customerregisterwindow.h"

namespace klv {

void offerListCommands(TReporter2& viewer, MainSettings& settings, const TDM1* dataModule,
                       std::optional<RightProof<rights::LstDel>> mayDelete, TableTransfer* transfer)
{
    viewer.setExportCommand([&settings](TReporter2& v) { ListExportCommand(settings).run(v); });
    viewer.setPrintCommand([&settings, dataModule, mayDelete](TReporter2& v) {
        showPrintWindow(settings, dataModule, v.rights(), mayDelete, v.listFolder(), v.listTable(), &v);
    });
    // Without a transfer no register command is installed, and the viewer keeps whatever it does
    // for F9 on its own.
    if (!transfer)
        return;
    viewer.setRegisterCommand(
        [&settings, transfer](TReporter2& v, const std::string& lastNumber, RightProof<rights::Numbers> right) {
            TUgyfelParamSet window(settings, *transfer, v.rights(), right, &v);
            // The customer-number window starts at the number the viewer passes in, and its grid
            // is refreshed before it is shown modally.
            window.CurTelszam = lastNumber;
            window.RefrGrid();
            window.raise();
            window.exec();
        });
}

}  // namespace klv
