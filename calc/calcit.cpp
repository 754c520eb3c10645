/*
 * Runs one pricing call for a site. The settings are read, and a progress window is shown when
 * asked for and possible, with a silent CalcProgress standing in otherwise. The options come from
 * the request, and CalcStart runs only while the site's import lock is held. A busy lock or a
 * thrown error is told to the user and yields false. The check box states are saved afterwards in
 * every case.
 */
#include "calc/calcit.h"

#include "calc/calcform.h"
#include "calc/calclog.h"
#include "calc/calcsettings.h"
#include "calc/calcwords.h"
#include "platform/fs/sitelock.h"
#include "platform/notify/notifier.h"

#include <memory>

namespace klv::calc {

bool Calcit(const CalcitRequest& r)
{
    const CalcSettings settings = LoadCalcSettings(r.programFolder, r.sysId);

    std::unique_ptr<TCalcForm> form;
    std::unique_ptr<CalcProgress> headless;
    CalcProgress* progress = nullptr;
    // The headless progress keeps the switches read from the settings, so SaveCalcSwitches then
    // finds nothing changed.
    if (r.showForm && isGuiHost()) {
        form = std::make_unique<TCalcForm>(settings.monitor, settings.chkDups, r.showCancel, settings.language);
        form->show();
        progress = form.get();
    } else {
        headless = std::make_unique<CalcProgress>(settings.monitor, settings.chkDups);
        progress = headless.get();
    }

    std::unique_ptr<TicketPrinter> defaultPrinter;
    PricingOptions options;
    options.workTable = r.workTable;
    options.newData = r.newData;
    options.monitor = r.monitor;
    options.createCallTable = r.createCallTable;
    options.ticketPrinter = r.ticketPrinter;
    if (!options.ticketPrinter) {
        // defaultPrinter owns the printer until Calcit returns, which keeps the raw pointer in
        // options valid for the whole run.
        defaultPrinter = makeDefaultTicketPrinter();
        options.ticketPrinter = defaultPrinter.get();
    }

    bool ok = false;
    try {
        // The wait callback keeps the window and its Cancel button responsive while the lock is
        // awaited.
        const auto lock = SiteLock::acquire(settings.siteFolder, SiteLockKind::Import, r.lockWait,
                                            [progress] { progress->processEvents(); });
        if (lock) {
            ok = CalcStart(settings, *progress, options);
        } else {
            const std::string text =
                "[" + settings.site.sysName + "] " + calcWords().text("@cSiteBusy", settings.language);
            WriteCalcLog(settings.dbFolder, "(Calcit) " + text);
            showWarning(text);
        }
    } catch (const std::exception& e) {
        showError(e.what());
    }

    // A switch changed during the run is kept for the next one.
    SaveCalcSwitches(settings, progress->monitorOn(), progress->killDupOn());
    if (form)
        form->hide();
    return ok;
}

}  // namespace klv::calc
