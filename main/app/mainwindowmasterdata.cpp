// TMainForm: the commands that open the tariff model and master-data editors.
#include "main/app/mainwindow.h"
#include "main/core/tables/tablechecks.h"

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

template <class Window, class... Services>
void openModal(QWidget* parent, Services&... services)
{
    Window window(services..., parent);
    window.exec();
}

}  // namespace

void TMainForm::mnuDijClick() { showTariffWindow(settings_, session_->rights(), this); }
void TMainForm::mnuSzolgClick()
{
    TfrmSzolgN window(settings_, session_->rights(), this);
    window.exec();
}
void TMainForm::mnuInterCityClick() { openModal<TVarosDlg>(this, settings_); }
void TMainForm::mnuTavKodClick()
{
    TfrmKodok window(settings_, session_->rights(), this);
    window.exec();
}
void TMainForm::mnuPrimerClick()
{
    // The editor's table is made, with its rules, by its check.
    TableCheckCall primer;
    primer.name = "CHKDB_PRIMER";
    primer.path = settings_.SharedDataPath;
    checks_.run(primer);
    openModal<TfrmKorzetek>(this, settings_);
}
void TMainForm::mnuCoGroupClick() { openModal<TfrmCoGroup>(this, settings_, tableTransfer_); }
void TMainForm::mnuAccountClick() { openModal<TAccParamSet>(this, settings_, *session_, tableTransfer_); }
void TMainForm::mnuHolidayClick() { openModal<TUnnepForm>(this, settings_); }
void TMainForm::mnuNumbersClick()
{
    TUgyfelParamSet window(settings_, tableTransfer_, session_->rights(), this);
    window.exec();
}
void TMainForm::mnuDisCountClick() { openModal<TFrmDiscnt>(this, settings_); }

}  // namespace klv
