// TMainForm: the commands that open the tariff model and master-data editors.
#include "main/shell/mainform.h"

#include "main/ui/masterdata/accountcodewindow.h"
#include "main/ui/masterdata/areawindow.h"
#include "main/ui/masterdata/banddiscountwindow.h"
#include "main/ui/masterdata/citywindow.h"
#include "main/ui/masterdata/customerregisterwindow.h"
#include "main/ui/masterdata/holidaywindow.h"
#include "main/ui/masterdata/packagecodewindow.h"
#include "main/ui/masterdata/providerwindow.h"
#include "main/ui/masterdata/tariffwindow.h"
#include "main/ui/masterdata/trunkgroupwindow.h"

namespace klv {

namespace {

// Builds the editor on the stack with the main window as both its settings owner and its parent,
// and blocks in exec() until the user closes it. The window is destroyed on return, so nothing of
// it outlives the command.
template <class Window, class Owner>
void openModal(Owner& settings, QWidget* parent)
{
    Window window(settings, parent);
    window.exec();
}

}  // namespace

// Each master-data command opens its own editor modally through openModal. None of these commands
// checks or sets Busy, unlike mnuHonClick.
void TMainForm::mnuDijClick() { openModal<TfrmDijak>(*this, this); }
void TMainForm::mnuSzolgClick() { openModal<TfrmSzolgN>(*this, this); }
void TMainForm::mnuInterCityClick() { openModal<TVarosDlg>(*this, this); }
void TMainForm::mnuTavKodClick() { openModal<TfrmKodok>(*this, this); }
void TMainForm::mnuPrimerClick() { openModal<TfrmKorzetek>(*this, this); }
void TMainForm::mnuCoGroupClick() { openModal<TfrmCoGroup>(*this, this); }
void TMainForm::mnuAccountClick() { openModal<TAccParamSet>(*this, this); }
void TMainForm::mnuHolidayClick() { openModal<TUnnepForm>(*this, this); }
void TMainForm::mnuNumbersClick() { openModal<TUgyfelParamSet>(*this, this); }
void TMainForm::mnuDisCountClick() { openModal<TFrmDiscnt>(*this, this); }

}  // namespace klv
