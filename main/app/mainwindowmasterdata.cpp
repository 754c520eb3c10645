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

// The window of a command, shown modally with the proof of the entry whose tables it keeps.
template <class Window, class Entry, class... Services>
void openModal(QWidget* parent, const std::optional<RightProof<Entry>>& right, Services&&... services)
{
    // An empty optional means the entry's right was refused, and no window is made.
    if (!right)
        return;
    // Each window's constructor takes its services first, then the proof, then the parent, in that
    // order.
    Window window(std::forward<Services>(services)..., *right, parent);
    window.exec();
}

}  // namespace

// The tariff window gets no entry proof here; it receives the whole rights set.
void TMainForm::mnuDijClick() { showTariffWindow(settings_, session_->rights(), this); }
void TMainForm::mnuSzolgClick()
{
    openModal<TfrmSzolgN>(this, entryRight<rights::Szolg>("mnuSzolg"), settings_, session_->rights());
}
void TMainForm::mnuInterCityClick()
{
    openModal<TVarosDlg>(this, entryRight<rights::InterCity>("mnuInterCity"), settings_);
}
void TMainForm::mnuTavKodClick()
{
    openModal<TfrmKodok>(this, entryRight<rights::TavKod>("mnuTavKod"), settings_, session_->rights());
}
void TMainForm::mnuPrimerClick()
{
    // The right is proven before the table check, so a refused user never triggers it.
    const auto right = entryRight<rights::Primer>("mnuPrimer");
    if (!right)
        return;
    // The editor's table is made, with its rules, by its check.
    TableCheckCall primer;
    primer.name = "CHKDB_PRIMER";
    primer.path = settings_.SharedDataPath;
    // The check, named CHKDB_PRIMER, runs on the shared data folder, so the table exists before
    // the editor opens.
    checks_.run(primer);
    // The right is passed on again; since it was checked above, openModal opens the window.
    openModal<TfrmKorzetek>(this, right, settings_);
}
void TMainForm::mnuCoGroupClick()
{
    openModal<TfrmCoGroup>(this, entryRight<rights::CoGroup>("mnuCoGroup"), settings_, tableTransfer_);
}
void TMainForm::mnuAccountClick()
{
    openModal<TAccParamSet>(this, entryRight<rights::Account>("mnuAccount"), settings_, *session_, tableTransfer_);
}
void TMainForm::mnuHolidayClick() { openModal<TUnnepForm>(this, entryRight<rights::Holiday>("mnuHoliday"), settings_); }
void TMainForm::mnuNumbersClick()
{
    openModal<TUgyfelParamSet>(this, entryRight<rights::Numbers>("mnuNumbers"), settings_, tableTransfer_,
                               session_->rights());
}
void TMainForm::mnuDisCountClick()
{
    openModal<TFrmDiscnt>(this, entryRight<rights::DisCount>("mnuDisCount"), settings_);
}

}  // namespace klv
