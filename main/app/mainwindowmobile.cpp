// TMainForm: the commands of the mobile bills.
#include "main/app/mainwindow.h"

#include "main/ui/mobile/deviceregisterwindow.h"
#include "main/ui/mobile/mobilelistwindow.h"
#include "main/ui/mobile/pannonimportwindow.h"
#include "main/ui/mobile/tmobilimportwindow.h"

namespace klv {

void TMainForm::mnuTMobilClick()
{
    TfrmTMobilImp window(settings_, this);
    window.exec();
}

void TMainForm::mnuPGSMClick()
{
    TfrmPGSMImp window(settings_, this);
    window.exec();
}

void TMainForm::mnuMobEszkClick()
{
    TfrmMobEszkoz window(settings_, this);
    window.exec();
}

void TMainForm::mnuMobLstClick()
{
    TfrmMobList window(settings_, this);
    window.exec();
}

}  // namespace klv
