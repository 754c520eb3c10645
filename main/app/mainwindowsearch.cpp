// TMainForm: the commands of the global search, the called-number statistics and the hotel rooms.
#include "main/app/mainwindow.h"

#include "main/core/lists/savedlists.h"
#include "main/ui/calledstats/calledwindow.h"
#include "main/ui/hotel/hotelwindow.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/viewercommands.h"
#include "main/ui/search/globalsearchwindow.h"
#include "platform/fs/paths.h"

namespace klv {

void TMainForm::mnuGlobalsrchClick()
{
    TGlobalForm window(settings_, this);
    window.exec();
}

void TMainForm::mnuCalledClick()
{
    Tfrm_called window(settings_, this);
    window.exec();
}

void TMainForm::mnuHotelClick()
{
    std::string written;
    {
        THotelForm window(settings_, this);
        window.exec();
        if (!window.ListMade)
            return;
        written = window.ListFileName;
    }
    // The stay list in the viewer's hotel view.
    TReporter2 viewer(settings_, *session_, dataModule_, ReporterCount, pathAllowed("frmBrowser", "sbDel"), this);
    viewer.ListPath = paths::joinPath(lists::listFolder(settings_.SiteDataPath), written);
    offerListCommands(viewer, settings_, dataModule_, pathAllowed("frmPrintRep", "btnDel"), &tableTransfer_);
    viewer.hotelshow();
}

}  // namespace klv
