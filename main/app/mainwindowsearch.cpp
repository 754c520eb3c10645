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
    // The global search is the only command here that opens without asking for a right.
    TGlobalForm window(settings_, this);
    window.exec();
}

void TMainForm::mnuCalledClick()
{
    const auto right = entryRight<rights::Called>("mnuCalled");
    if (!right)
        return;
    Tfrm_called window(settings_, *right, this);
    window.exec();
}

void TMainForm::mnuHotelClick()
{
    const auto right = entryRight<rights::Hotel>("mnuHotel");
    if (!right)
        return;
    std::string written;
    {
        // The hotel window lives only in this inner scope, so it is destroyed before the viewer
        // opens. Only the name of the list it wrote is kept.
        THotelForm window(settings_, *right, this);
        window.exec();
        // If the window closes without making a list, the command ends and no viewer opens.
        if (!window.ListMade)
            return;
        written = window.ListFileName;
    }
    // The stay list in the viewer's hotel view.
    TReporter2 viewer(settings_, *session_, dataModule_, ReporterCount, session_->rights().prove<rights::LstDel>(),
                      this);
    // The written name is looked up inside the list folder of the site data path.
    viewer.ListPath = paths::joinPath(lists::listFolder(settings_.SiteDataPath), written);
    // The viewer's list commands get the list-deletion right, proved again from the session.
    offerListCommands(viewer, settings_, dataModule_, session_->rights().prove<rights::LstDel>(), &tableTransfer_);
    viewer.hotelshow();
}

}  // namespace klv
