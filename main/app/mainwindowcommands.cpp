// TMainForm: the commands of the main menu and the tool bar.
#include "main/shell/mainform.h"

#include "main/shell/aboutbox.h"
#include "main/shell/sysdelform.h"
#include "main/shell/sysname.h"
#include "main/shell/sysnewset.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>

namespace klv {

namespace {

// The short texts of the plug-in entries hold at most 255 bytes.
std::string shortText(const std::string& text) { return text.size() <= 255 ? text : text.substr(0, 255); }

}  // namespace

bool TMainForm::runPricing(bool showForm)
{
    QAction* controls[] = {action("mnuRecalc"), action("mnuCalc"), action("btnCalc")};
    for (QAction* a : controls)
        a->setEnabled(false);
    bool priced = false;
    try {
        priced = pricing_.Calcit(showForm, true, false, &klv::CalcProgressLine, SysID, "munka.dbf");
    } catch (...) {
        for (QAction* a : controls)
            restoreEnabled(a);
        throw;
    }
    for (QAction* a : controls)
        restoreEnabled(a);
    return priced;
}

void TMainForm::setRectimeDialog(std::function<bool()> dialog)
{
    RectimeDialog = std::move(dialog);
    restoreEnabled(action("mnuRecalc"));
}

void TMainForm::CalcClick()
{
    if (!Busy && RectimeDialog) {
        GraphCountdown = 255;
        Busy = true;
        try {
            if (RectimeDialog() && runPricing(!BackgroundCalc)) {
                Database site(SiteDataPath);
                site.dropTable("munka.dbf");
            }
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
    Busy = true;
    try {
        PluginLibrary zark("impZARK");
        PluginHandle = "impZARK";
        if (!zark.isLoaded()) {
            action("mnuImpZARK")->setEnabled(false);
        } else if (auto importZark = zark.symbol<bool (*)(const char*)>("ImportZARK")) {
            if (importZark(shortText(SiteDataPath).c_str()))
                runPricing(true);
        }
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TMainForm::mnuExitClick()
{
    // Ends at once: the window's close handling (and the settings it saves) does not run.
    QCoreApplication::exit(0);
}

void TMainForm::mnuGraphClick()
{
    Writelog(msg("@cStatsEvent"));
    // The chart window may keep code of the library on the stack of later events: never unloaded.
    PluginLibrary chart("klvchart", PluginLibrary::Unload::Never);
    PluginHandle = "klvchart";
    if (auto stat = chart.symbol<void (*)(const char*)>("Stat"))
        stat(shortText(SiteDataPath).c_str());
}

void TMainForm::mnuHelpCntClick()
{
    if (paths::fileExists(HelpFileName))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(HelpFileName)));
}

void TMainForm::mnuAboutClick()
{
    TAboutBox about(*this, this);
    about.exec();
}

void TMainForm::mnuSysnewClick()
{
    if (notify(msg("@cWarnNewSys"), MsgType::Warning, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok,
               msg("@cWarnNewSysC"))
        != MsgButton::Ok)
        return;
    {
        TSysNewSet dialog(*this, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    Writelog(msg("@cLogNewSys"));
    CreateDB();
    RefreshKpC();
    if (KpCombo->count() > 0) {
        KpCombo->setCurrentIndex(KpCombo->count() - 1);
        KpCombo->repaint();
        SysID = KpCombo->itemData(KpCombo->count() - 1).toInt();
    }
    mnuHonClick();
    mnuSysmodClick();
}

void TMainForm::mnuSysmodClick()
{
    Writelog(msg("@cKozpModos"));
    {
        TSysName dialog(*this, this);
        dialog.exec();
    }
    RefreshKpC();
    SaveMainSettings();
}

void TMainForm::mnuSysdelClick()
{
    Writelog(msg("@cKozpTorles"));
    {
        TSysDelForm dialog(*this, this);
        dialog.exec();
    }
    RefreshKpC();
    if (KpCombo->count() > 0) {
        KpCombo->setCurrentIndex(0);
        KpComboChange(0);
    }
}

}  // namespace klv
