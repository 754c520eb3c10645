// TMainForm: the commands of the call lists: the listing period, the detailed lists of each
// unit kind, the list viewer, list printing and the deletion of saved lists.
#include "main/app/mainwindow.h"

#include "main/app/pricingbinding.h"

#include "main/core/calls/datamodule.h"
#include "main/core/lists/reportunits.h"
#include "main/core/users/commandpaths.h"
#include "main/core/users/logincheck.h"
#include "main/ui/filters/filteredlistwindow.h"
#include "main/ui/lists/listdeletionwindow.h"
#include "main/ui/lists/listfileoutput.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/outgoinglistchooser.h"
#include "main/ui/lists/periodwindow.h"
#include "main/ui/lists/printwindow.h"
#include "main/ui/lists/reportwindow.h"
#include "main/ui/lists/viewercommands.h"
#include "platform/store/database.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>

namespace klv {

// Busy is set before the window opens, so a second click, from the menu or the tool button, is
// ignored while the window is up.
void TMainForm::mnuCalendarClick()
{
    if (Busy)
        return;
    Busy = true;
    // While the window is open its command cannot open a second one.
    QAction* item = action("mnuCalendar");
    QAction* button = action("btnCalendar");
    item->setEnabled(false);
    button->setEnabled(false);
    try {
        TKerdez window(settings_, *session_, checks_, this);
        window.exec();
    } catch (...) {
        Busy = false;
        restoreEnabled(item);
        restoreEnabled(button);
        ShowDataRange();
        throw;
    }
    Busy = false;
    restoreEnabled(item);
    restoreEnabled(button);
    ShowDataRange();
}

// Opens a modal list window for one unit kind, filled with the current site's units. The
// list-deletion proof is passed as an optional, so it may be empty for a user without that right.
// Each generated list is written as a file and opened only when the window's auto-open box is
// ticked; the writer returns the file's path.
void TMainForm::openReportWindow(lists::UnitKind kind)
{
    TReportForm window(settings_, *session_, checks_, dataModule_, ReporterCount,
                       session_->rights().prove<rights::LstDel>(), this);
    window.ProgressBar1->setValue(0);
    window.setKind(kind);
    window.setTableTransfer(&tableTransfer_);
    // The writer captures the window by reference; this is valid because the window outlives exec,
    // the only time lists are generated.
    window.setListFileWriter([this, &window](const lists::GeneratedList& list) {
        const std::string path = writeListFileKind(list, settings_, dataModule_, zoneSplit(settings_.SharedDataPath));
        if (window.cbAutoOpen->isChecked())
            openListFile(path);
        return path;
    });
    window.FreeUnitObjects();
    {
        // The block ends the Database before the window runs, so the site's tables are read only
        // while the units are loaded.
        Database site(settings_.SiteDataPath);
        for (const lists::ReportUnit& u : lists::siteUnits(site, kind)) {
            // Extension and PIN units carry their node, and cost centres their parent; every other
            // kind gets only code and name.
            if (kind == lists::UnitKind::Extension || kind == lists::UnitKind::Pin)
                window.AddUnitNod(u.code, u.name, u.node);
            else if (kind == lists::UnitKind::CostCentre)
                window.AddUnitParent(u.code, u.name, u.parent);
            else
                window.AddUnit(u.code, u.name);
        }
    }
    window.exec();
}

void TMainForm::mnuCoRepClick() { openReportWindow(lists::UnitKind::Trunk); }
void TMainForm::mnuExtRepClick() { openReportWindow(lists::UnitKind::Extension); }
void TMainForm::mnuDeptRepClick() { openReportWindow(lists::UnitKind::CostCentre); }
void TMainForm::mnuAccRepClick() { openReportWindow(lists::UnitKind::Account); }
void TMainForm::mnuPINRepClick() { openReportWindow(lists::UnitKind::Pin); }

void TMainForm::mnuBrowseClick()
{
    // The viewer stays open beside the main window; it frees itself when closed.
    auto* viewer = new TReporter2(settings_, *session_, dataModule_, ReporterCount,
                                  session_->rights().prove<rights::LstDel>(), this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->ListPath = "gyujto.dbf";
    // The viewer's list commands get the list-deletion proof, which stays empty when the user
    // lacks the right.
    offerListCommands(*viewer, settings_, dataModule_, session_->rights().prove<rights::LstDel>(), &tableTransfer_);
    viewer->show();
}

void TMainForm::mnuFiltRepClick() { openFilteredList(false); }
void TMainForm::mnuIncomClick() { openFilteredList(true); }

void TMainForm::openFilteredList(bool incoming)
{
    // The filtering is logged, as incoming or outgoing, before the window opens.
    Writelog(msg(incoming ? "@cFiltInLog" : "@cFiltOutLog"));
    TfrmFiltout window(settings_, dataModule_, incoming, this);
    // Grid printing goes through the shared table transfer, so the filtered grid prints as the
    // other tables do.
    window.printGrid = [this](QAbstractItemView& grid, const std::string& title) {
        tableTransfer_.Nyomtato(grid, title);
    };
    window.showModal();
}

void TMainForm::mnuPrintClick()
{
    showPrintWindow(settings_, dataModule_, session_->rights(), session_->rights().prove<rights::LstDel>(), "", "",
                    this);
}

void TMainForm::mnuLstDelClick()
{
    TTalloDel window(settings_.SiteDataPath, settings_.SharedDataPath, settings_.LanguageIndex, *session_,
                     session_->rights().prove<rights::LstDel>(), this);
    window.exec();
}

void TMainForm::btnOutGoClick()
{
    // Each of the chooser's buttons is a path of its own to its list's command.
    const auto allowed = [this](const char* button) { return pathAllowed("SpeedOutLst", button); };
    // The first callback triggers a list's command only if the path of the pressed button is
    // allowed, checked at the moment of pressing. The second callback reports a button as usable
    // only when its command exists, is enabled and its path is allowed.
    TSpeedOutLst chooser(
        settings_.LanguageIndex,
        [this, allowed](const char* button, const char* command) {
            guarded([&] {
                if (allowed(button))
                    action(command)->trigger();
            });
        },
        [this, allowed](const char* button, const char* command) {
            // The null check comes first, because a command name not registered in actions_ gives
            // no action.
            return action(command) && action(command)->isEnabled() && allowed(button);
        },
        this);
    chooser.exec();
}

}  // namespace klv
