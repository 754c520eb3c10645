// TMainForm: the commands of the mobile bills.
#include "main/app/mainwindow.h"

#include "main/ui/mobile/deviceregisterwindow.h"
#include "main/ui/mobile/mobilelistwindow.h"
#include "main/ui/mobile/pannonimportwindow.h"
#include "main/ui/mobile/tmobilimportwindow.h"

namespace klv {

// Each command asks for its right under its own menu item's name. If no right comes back, the
// command opens no window.
void TMainForm::mnuTMobilClick()
{
    const auto right = entryRight<rights::Imp>("mnuTMobil");
    if (!right)
        return;
    // The window runs modally as a local, so it is destroyed when the command returns.
    TfrmTMobilImp window(settings_, *right, this);
    window.exec();
}

void TMainForm::mnuPGSMClick()
{
    const auto right = entryRight<rights::Imp>("mnuPGSM");
    if (!right)
        return;
    TfrmPGSMImp window(settings_, *right, this);
    window.exec();
}

void TMainForm::mnuMobEszkClick()
{
    // Mobile devices need their own right, unlike the two bill imports, which share the import
    // right.
    const auto right = entryRight<rights::MobEszk>("mnuMobEszk");
    if (!right)
        return;
    TfrmMobEszkoz window(settings_, *right, this);
    window.exec();
}

void TMainForm::mnuMobLstClick()
{
    // The mobile lists open under the outgoing lists' right.
    const auto right = entryRight<rights::Outgo>("mnuMobLst");
    if (!right)
        return;
    TfrmMobList window(settings_, *right, this);
    window.exec();
}

}  // namespace klv
