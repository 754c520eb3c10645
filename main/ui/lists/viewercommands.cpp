#include "main/ui/lists/viewercommands.h"

#include "main/ui/lists/listexportcommand.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/printwindow.h"

namespace klv {

void offerListCommands(TReporter2& viewer, const MainSettings& settings, const TDM1* dataModule, bool mayDelete)
{
    viewer.setExportCommand([&settings](TReporter2& v) { ListExportCommand(settings).run(v); });
    viewer.setPrintCommand([&settings, dataModule, mayDelete](TReporter2& v) {
        TfrmPrintRep window(settings, dataModule, mayDelete, &v);
        window.ListFolder = v.listFolder();
        window.ListName = v.listTable();
        window.exec();
    });
}

}  // namespace klv
