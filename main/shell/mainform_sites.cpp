// TMainForm: activation, the current site and its tables.
#include "main/shell/mainform.h"

#include "main/shell/busycursor.h"
#include "main/shell/datarange.h"
#include "main/shell/logincheck.h"
#include "main/shell/operatordata.h"
#include "main/shell/passworddlg.h"
#include "main/shell/sitereferences.h"
#include "main/shell/sitetables.h"
#include "main/shell/tablechecks.h"
#include "platform/fs/sitefolders.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace klv {

// Runs at each activation in a fixed order: language, login name and menu rights, the one-time
// set-up, the background switch, the data range and the customer-number import offer. An exception
// stops the remaining steps, restores the cursor and is shown to the user.
void TMainForm::FormActivate()
{
    // Modal windows of the activation give the activation back when they close: that is no
    // new activation.
    if (activating_)
        return;
    activating_ = true;
    // Taken before anything runs, so the handler can tell a failed first activation from a later
    // one.
    const bool first = FirstActivation;
    try {
        SetLangMain();
        // Without a login dialog the full-access level is used. Only levels 1..10 set the login
        // name and the menu rights, so any other level leaves both as they were.
        const int level = PasswordDlg ? PasswordDlg->AccessLevel : kFullAccess;
        if (level >= 1 && level <= 10) {
            LoginName = PasswordDlg->LoggedUser;
            panels_[1]->setText(QString::fromStdString(LoginName));
            applyMenuRights(level);
        }
        if (FirstActivation)
            firstActivation();
        applyBackgroundSwitch();
        ShowDataRange();
        offerCalledDirectoryImport();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        if (first && FirstActivation) {
            // Never run the first activation again: it would fail the same way at every activation.
            FirstActivation = false;
            // firstActivation starts the timer only at its end, which the exception skipped, so
            // the timer is started here instead.
            timer_->start();
        }
        showError(e.what());
    }
    activating_ = false;
}

// One-time set-up: logs the start, reads the single-site switch from the shared operator table,
// checks the shared system tables, creates a first site when there is none, and takes the first
// site's fields. It then builds that site's tables and fills the site list. FirstActivation is
// cleared before a new site's windows open, so they see a finished start-up.
void TMainForm::firstActivation()
{
    Writelog(msg("@cLogStartUp"));
    SingleSite = false;
    {
        // The block ends the shared Database's life before the table check runs on the same
        // folder.
        Database shared(SharedDataPath);
        if (auto op = readOperator(shared))
            SingleSite = op->OneSys;
    }
    checks_.run(TableCheckCall{"CHKDB_SYSDBF", SharedDataPath, {}, {}, {}});
    SiteStore sites(SharedDataPath);
    if (sites.empty()) {
        std::string name = askText("Kalvora", msg("@cSysName"), "Helyi").value_or("Helyi");
        // A site needs a name: an emptied input gives the default as cancelling does.
        if (trimBlanks(name).empty())
            name = "Helyi";
        sites.appendAll(firstRunSite(name, SharedDataPath));
        NewSiteCreated = true;
    }
    if (auto row = sites.first())
        takeSiteFields(*row);
    // CreateDB still sees FirstActivation as true here and hands it to checkSiteTables.
    CreateDB();
    RefreshKpC();
    FirstActivation = false;
    // A newly created site opens the windows of mnuHonClick and then mnuSysmodClick, so the user
    // can fill in its data.
    if (NewSiteCreated) {
        mnuHonClick();
        mnuSysmodClick();
    }
    timer_->start();
}

void TMainForm::takeSiteFields(const SysRecord& r)
{
    CurSysName = r.SysName;
    SysID = r.Sys_ID;
    SysTipus = r.TIPUS;
    SysOnline = r.ONLINE;
    SysDefKorz = r.DefKorz;
    SysPrk = r.PRK;
    SysDefSzolg = r.DefSzolg;
    SysDefCoMod = r.DefCoMod;
    SysDefCoMint = r.DefCoMint;
    SysDefCoMaxt = r.DefCoMaxt;
    SysDefCoLevon = r.DefCoLevon;
    SysDefCoElof = r.DefCOElof;
}

void TMainForm::applyBackgroundSwitch()
{
    // Background pricing can be chosen only when the site's ONLINE field is "0". For any other
    // value the box is disabled and unchecked. CallTrack follows the box in both cases.
    if (SysOnline == "0") {
        chkTrack->setEnabled(true);
        BackgroundCalc = chkTrack->isChecked();
    } else {
        chkTrack->setEnabled(false);
        chkTrack->setChecked(false);
        BackgroundCalc = false;
    }
    CallTrack = chkTrack->isChecked();
}

void TMainForm::chkTrackClick()
{
    BackgroundCalc = chkTrack->isChecked();
    CallTrack = BackgroundCalc;
}

// Refills the site list from the shared folder, with each item carrying the site id as its data.
// The current name is matched exactly and case-sensitively, and the first item is taken when it is
// absent. E.g. "Helyi" missing from [A, B] selects A, and SysID becomes A's id.
void TMainForm::RefreshKpC()
{
    KpCombo->clear();
    const std::vector<SiteItem> sites = SiteStore(SharedDataPath).list();
    for (const SiteItem& site : sites)
        KpCombo->addItem(QString::fromStdString(site.name), site.id);
    // With no sites the combo stays empty, and SysID and the site fields keep their values.
    if (sites.empty())
        return;
    int selected = KpCombo->findText(QString::fromStdString(CurSysName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (selected < 0)
        selected = 0;
    KpCombo->setCurrentIndex(selected);
    SysID = KpCombo->itemData(selected).toInt();
    UpdateSysInfo();
    applyBackgroundSwitch();
}

void TMainForm::KpComboChange(int index)
{
    // An index of -1, as an emptied combo reports, or any out-of-range index is ignored.
    if (index < 0 || index >= KpCombo->count())
        return;
    SysID = KpCombo->itemData(index).toInt();
    UpdateSysInfo();
    // In a multi-site installation the graph is drawn again at the next timer tick.
    if (!SingleSite)
        GraphCountdown = 1;
    applyBackgroundSwitch();
    ShowDataRange();
}

// Takes the selected site's fields from its row. Only a multi-site installation moves SiteDataPath
// and checks the new site's tables. A single-site installation cleans its site references only
// while FirstActivation is still true, which covers the call made from RefreshKpC during
// firstActivation.
void TMainForm::UpdateSysInfo()
{
    const auto row = SiteStore(SharedDataPath).byId(SysID);
    // An id with no row leaves every field as it was.
    if (!row)
        return;
    const auto folder = siteFolderFor(SharedDataPath, row->Dir);
    if (!folder) {
        // A folder name from the table that leads elsewhere is refused; the site stays as it was.
        showError(msg("@cBadSiteDir") + row->Dir);
        return;
    }
    takeSiteFields(*row);
    if (!SingleSite) {
        SiteDataPath = *folder;
        CreateDB();
    }
    if (!SingleSite || FirstActivation)
        cleanUpSiteReferences(SiteDataPath, SysDefSzolg);
}

void TMainForm::CreateDB()
{
    // Re-pricing backups in the site folder are restored before the table check, so the check
    // works on the restored tables. The busy cursor covers only the check.
    restoreRepricingBackups(SiteDataPath, msg("@cBAkFoundinDat"));
    BusyCursor cursor;
    checkSiteTables(checks_, *this, FirstActivation, SiteTableTexts{msg("@cBAkFoundinDat"), msg("@cUzName")});
}

void TMainForm::ShowDataRange() { panels_[2]->setText(QString::fromStdString(dataRangeText(SiteDataPath))); }

}  // namespace klv
