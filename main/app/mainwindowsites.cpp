// TMainForm: activation, the current site and its tables.
#include "main/app/mainwindow.h"

#include "common/textreplace.h"
#include "main/core/sites/collecteddates.h"
#include "main/core/sites/sitereferences.h"
#include "main/core/sites/sitetables.h"
#include "main/core/tables/tablechecks.h"
#include "main/core/users/commandpaths.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/operatordata.h"
#include "main/ui/lists/oldlistsmove.h"
#include "platform/fs/sitefolders.h"
#include "platform/fs/stagingfolder.h"
#include "platform/gui/busycursor.h"
#include "platform/log/eventlog.h"
#include "platform/notify/notifier.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"
#include "repricing/repricingrestore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace klv {

void TMainForm::FormActivate()
{
    // Modal windows of the activation give the activation back when they close: that is no
    // new activation.
    if (activating_)
        return;
    activating_ = true;
    const bool first = FirstActivation;
    try {
        SetLangMain();
        const int level = session_->AccessLevel;
        if (level >= 1 && level <= 10) {
            settings_.LoginName = session_->LoggedUser;
            panels_[1]->setText(QString::fromStdString(settings_.LoginName));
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
            timer_->start();
        }
        showError(e.what());
    }
    activating_ = false;
}

void TMainForm::firstActivation()
{
    Writelog(msg("@cLogStartUp"));
    settings_.SingleSite = false;
    {
        Database shared(settings_.SharedDataPath);
        if (auto op = readOperator(shared))
            settings_.SingleSite = op->OneSys;
    }
    checks_.run(TableCheckCall{"CHKDB_SYSDBF", settings_.SharedDataPath, {}, {}, {}});
    SiteStore sites(settings_.SharedDataPath);
    if (sites.empty()) {
        std::string name = askText("Kalvora", msg("@cSysName"), "Helyi").value_or("Helyi");
        // A site needs a name: an emptied input gives the default as cancelling does.
        if (trimBlanks(name).empty())
            name = "Helyi";
        sites.appendAll(firstRunSite(name, settings_.SharedDataPath));
        NewSiteCreated = true;
    }
    if (auto row = sites.first())
        takeSiteFields(*row);
    CreateDB();
    RefreshKpC();
    tellRowsNamed();
    FirstActivation = false;
    if (NewSiteCreated) {
        if (pathAllowed(kMainWindow, "mnuHon"))
            mnuHonClick();
        if (pathAllowed(kMainWindow, "mnuSysmod"))
            mnuSysmodClick();
    }
    timer_->start();
}

void TMainForm::takeSiteFields(const SysRecord& r)
{
    settings_.CurSysName = r.SysName;
    settings_.SysID = r.Sys_ID;
    settings_.SysTipus = r.TIPUS;
    settings_.SysOnline = r.ONLINE;
    settings_.SysDefKorz = r.DefKorz;
    settings_.SysPrk = r.PRK;
    settings_.SysDefSzolg = r.DefSzolg;
    settings_.SysDefCoMod = r.DefCoMod;
    settings_.SysDefCoMint = r.DefCoMint;
    settings_.SysDefCoMaxt = r.DefCoMaxt;
    settings_.SysDefCoLevon = r.DefCoLevon;
    settings_.SysDefCoElof = r.DefCOElof;
}

void TMainForm::applyBackgroundSwitch()
{
    if (settings_.SysOnline == "0") {
        chkTrack->setEnabled(true);
        settings_.BackgroundCalc = chkTrack->isChecked();
    } else {
        chkTrack->setEnabled(false);
        chkTrack->setChecked(false);
        settings_.BackgroundCalc = false;
    }
    settings_.CallTrack = chkTrack->isChecked();
}

void TMainForm::chkTrackClick()
{
    settings_.BackgroundCalc = chkTrack->isChecked();
    settings_.CallTrack = settings_.BackgroundCalc;
}

void TMainForm::RefreshKpC()
{
    KpCombo->clear();
    const std::vector<SiteItem> sites = SiteStore(settings_.SharedDataPath).list();
    for (const SiteItem& site : sites)
        KpCombo->addItem(QString::fromStdString(site.name), site.id);
    if (sites.empty())
        return;
    int selected =
        KpCombo->findText(QString::fromStdString(settings_.CurSysName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (selected < 0)
        selected = 0;
    KpCombo->setCurrentIndex(selected);
    settings_.SysID = KpCombo->itemData(selected).toInt();
    UpdateSysInfo();
    applyBackgroundSwitch();
}

void TMainForm::KpComboChange(int index)
{
    if (index < 0 || index >= KpCombo->count())
        return;
    settings_.SysID = KpCombo->itemData(index).toInt();
    UpdateSysInfo();
    if (!settings_.SingleSite)
        GraphCountdown = 1;
    applyBackgroundSwitch();
    ShowDataRange();
}

void TMainForm::UpdateSysInfo()
{
    const auto row = SiteStore(settings_.SharedDataPath).byId(settings_.SysID);
    if (!row)
        return;
    const auto folder = siteFolderFor(settings_.SharedDataPath, row->Dir);
    if (!folder) {
        // A folder name from the table that leads elsewhere is refused; the site stays as it was.
        showError(msg("@cBadSiteDir") + row->Dir);
        return;
    }
    takeSiteFields(*row);
    if (!settings_.SingleSite) {
        settings_.SiteDataPath = *folder;
        CreateDB();
    }
    if (!settings_.SingleSite || FirstActivation)
        cleanUpSiteReferences(settings_.SiteDataPath, settings_.SysDefSzolg);
}

void TMainForm::CreateDB()
{
    // The first activation opens the folder it starts on, then the site chosen: the same folder
    // is checked once.
    if (FirstActivation && settings_.SiteDataPath == checkedAtActivation_)
        return;
    if (FirstActivation)
        checkedAtActivation_ = settings_.SiteDataPath;
    // A re-pricing whose program died leaves its backups with nobody's lock on them: its months
    // go back before the site's lists read them.
    try {
        const DeadRepricing dead =
            restoreDeadRepricing(settings_.SiteDataPath, [this] { showMessage(msg("@cBAkFoundinDat")); });
        if (!dead.restored.empty())
            Writelog(repricingUndoneText(settings_.CurSysName, dead.restored, settings_.LanguageIndex));
    } catch (const std::exception& e) {
        // The backups stay for the next attempt; the site's tables are checked all the same.
        showError(e.what());
    }
    // A collection killed mid-way left its staging folder: the room goes back.
    for (const std::string& error : removeAbandonedStagings(settings_.SiteDataPath).errors)
        showWarning(error);
    // An earlier version's saved lists get stores of their own before any window reads the lists.
    moveOldSavedLists(settings_.SiteDataPath, settings_.LanguageIndex, this);
    // Rows the checks find breaking the rules of their tables go to the event log, line by line;
    // the user is told once how many.
    setProgramEventLog(settings_.SharedDataPath, session_->LoggedUser);
    {
        BusyCursor cursor;
        checkSiteTables(checks_, settings_, FirstActivation, SiteTableTexts{msg("@cUzName")});
    }
    // The first activation tells once, when both its checks have run.
    if (!FirstActivation)
        tellRowsNamed();
}

void TMainForm::tellRowsNamed()
{
    const int named = rowsBreakingRulesNoted() - rowsNamedTold_;
    rowsNamedTold_ = rowsBreakingRulesNoted();
    if (named > 0)
        showWarning(ReplaceAllStr(msg("@cRowsBreakingRules"), "%1", std::to_string(named)));
}

void TMainForm::ShowDataRange() { panels_[2]->setText(QString::fromStdString(dataRangeText(settings_.SiteDataPath))); }

}  // namespace klv
