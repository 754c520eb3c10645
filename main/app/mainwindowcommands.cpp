// TMainForm: the commands of the main menu and the tool bar.
#include "main/app/mainwindow.h"

#include "main/app/aboutbox.h"
#include "main/core/users/commandpaths.h"
#include "main/ui/cumulative/cumulativelistwindow.h"
#include "main/ui/sites/deletesitedialog.h"
#include "main/ui/sites/newsitedialog.h"
#include "main/ui/sites/sitesettingsdialog.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "repricing/repricingrestore.h"
#include "repricing/repricingrun.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>

namespace klv {

namespace {

// The short texts of the plug-in entries hold at most 255 bytes.
std::string shortText(const std::string& text) { return text.size() <= 255 ? text : text.substr(0, 255); }

// The window whose memo takes the lines of the pricing run in progress: the pricing library
// calls back through a plain function pointer, which carries no window of its own.
TMainForm* gPricingMemo = nullptr;

void pricingProgressLine(const char* line)
{
    if (gPricingMemo)
        gPricingMemo->CalcProgressLine(line ? line : "");
}

class PricingMemo {
public:
    explicit PricingMemo(TMainForm* window) : previous_(gPricingMemo) { gPricingMemo = window; }
    ~PricingMemo() { gPricingMemo = previous_; }
    PricingMemo(const PricingMemo&) = delete;
    PricingMemo& operator=(const PricingMemo&) = delete;

private:
    TMainForm* previous_;
};

}  // namespace

bool TMainForm::runPricing(RightOf<rights::Recalc, rights::Imp>, bool showForm)
{
    QAction* controls[] = {action("mnuRecalc"), action("mnuCalc"), action("btnCalc")};
    for (QAction* a : controls)
        a->setEnabled(false);
    bool priced = false;
    try {
        PricingMemo memo(this);
        priced = pricing_.Calcit(showForm, true, false, &pricingProgressLine, settings_.SysID, "munka.dbf");
    } catch (...) {
        for (QAction* a : controls)
            restoreEnabled(a);
        throw;
    }
    for (QAction* a : controls)
        restoreEnabled(a);
    return priced;
}

void TMainForm::setRectimeDialog(std::function<bool(RightProof<rights::Recalc>)> dialog)
{
    RectimeDialog = std::move(dialog);
    restoreEnabled(action("mnuRecalc"));
}

void TMainForm::CalcClick()
{
    if (!Busy && RectimeDialog) {
        const auto right = entryRight<rights::Recalc>("mnuRecalc");
        if (!right)
            return;
        GraphCountdown = 255;
        Busy = true;
        try {
            const RepricingRun run = runRepricing(
                settings_.SiteDataPath, [this, &right] { return RectimeDialog(*right); },
                [this, &right] { return runPricing(*right, !settings_.BackgroundCalc); },
                [] { QApplication::processEvents(); });
            if (!run.started)
                showError(msg("@cRecalcBusy"));
            if (!run.undone.empty())
                Writelog(repricingUndoneText(settings_.CurSysName, run.undone, settings_.LanguageIndex));
        } catch (...) {
            Busy = false;
            throw;
        }
        Busy = false;
    }
    if (isMinimized())
        showNormal();
}

void TMainForm::mnuImpZARKClick()
{
    if (Busy)
        return;
    const auto right = entryRight<rights::Imp>("mnuImpZARK");
    if (!right)
        return;
    Busy = true;
    try {
        PluginLibrary zark("impZARK");
        PluginHandle = "impZARK";
        if (!zark.isLoaded()) {
            action("mnuImpZARK")->setEnabled(false);
        } else if (auto importZark = zark.symbol<bool (*)(const char*)>("ImportZARK")) {
            if (importZark(shortText(settings_.SiteDataPath).c_str()))
                runPricing(*right, true);
        }
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TMainForm::mnuExitClick()
{
    // Ends at once, keeping the settings (the last user's name among them) as closing does.
    SaveMainSettings();
    QCoreApplication::exit(0);
}

void TMainForm::mnuGraphClick()
{
    Writelog(msg("@cStatsEvent"));
    // The chart window may keep code of the library on the stack of later events: never unloaded.
    PluginLibrary chart("klvchart", PluginLibrary::Unload::Never);
    PluginHandle = "klvchart";
    if (auto stat = chart.symbol<void (*)(const char*)>("Stat"))
        stat(shortText(settings_.SiteDataPath).c_str());
}

void TMainForm::mnuTotalRepClick()
{
    // One cumulative-list window: while it is open the command only brings it forward.
    if (auto* open = findChild<TfrmGongy*>("frmGongy")) {
        open->raise();
        open->activateWindow();
        return;
    }
    const auto right = entryRight<rights::TotalRep>("mnuTotalRep");
    if (!right)
        return;
    auto* window = new TfrmGongy(settings_, *right, this);
    window->setWindowFlag(Qt::Window);
    window->show();
}

void TMainForm::mnuStructClick()
{
    if (Busy)
        return;
    // The plug-in keeps the structure's tables in a window of its own: its right is asked at
    // its door.
    if (!entryRight<rights::Struct>("mnuStruct"))
        return;
    Busy = true;
    try {
        // The structure window runs code of the library until it closes, and Qt may keep
        // references into it afterwards: the library stays loaded.
        PluginLibrary dept("klvdept", PluginLibrary::Unload::Never);
        PluginHandle = "klvdept";
        if (auto deptStr = dept.symbol<void (*)(int32_t, int32_t)>("DeptStr")) {
            deptStr(settings_.LanguageIndex, settings_.SysID);
            Writelog(msg("@cDeptModLog"));
        } else {
            showError(dept.errorText());
        }
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TMainForm::mnuHelpCntClick()
{
    if (paths::fileExists(HelpFileName))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(HelpFileName)));
}

void TMainForm::mnuAboutClick()
{
    TAboutBox about(settings_, this);
    about.exec();
}

void TMainForm::mnuSysnewClick()
{
    const auto right = entryRight<rights::Sites>("mnuSysnew");
    if (!right)
        return;
    if (notify(msg("@cWarnNewSys"), MsgType::Warning, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok,
               msg("@cWarnNewSysC"))
        != MsgButton::Ok)
        return;
    {
        TSysNewSet dialog(settings_, *right, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    Writelog(msg("@cLogNewSys"));
    CreateDB();
    RefreshKpC();
    if (KpCombo->count() > 0) {
        // The new site becomes the current one as a choice in the combo makes it: its fields,
        // tables, collected dates and traffic graph.
        KpCombo->setCurrentIndex(KpCombo->count() - 1);
        KpComboChange(KpCombo->count() - 1);
    }
    // The localisation and the site settings follow as from the menu, each by its own right.
    if (pathAllowed(kMainWindow, "mnuHon"))
        mnuHonClick();
    if (pathAllowed(kMainWindow, "mnuSysmod"))
        mnuSysmodClick();
}

void TMainForm::mnuSysmodClick()
{
    const auto right = entryRight<rights::Sites>("mnuSysmod");
    if (!right)
        return;
    Writelog(msg("@cKozpModos"));
    {
        TSysName dialog(settings_, *right, this);
        dialog.exec();
    }
    RefreshKpC();
    SaveMainSettings();
}

void TMainForm::mnuSysdelClick()
{
    const auto right = entryRight<rights::Sites>("mnuSysdel");
    if (!right)
        return;
    Writelog(msg("@cKozpTorles"));
    {
        TSysDelForm dialog(settings_, *right, this);
        dialog.exec();
    }
    RefreshKpC();
    if (KpCombo->count() > 0) {
        KpCombo->setCurrentIndex(0);
        KpComboChange(0);
    }
}

}  // namespace klv
