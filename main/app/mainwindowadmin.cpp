// TMainForm: the commands that open the administration windows.
#include "main/app/mainwindow.h"

#include "main/core/masterdata/calleddirectory.h"
#include "main/ui/eventlog/eventlogwindow.h"
#include "main/ui/jobs/batchjobdialog.h"
#include "main/ui/masterdata/sitelocalisationdialog.h"
#include "main/ui/tables/calltableeditor.h"
#include "main/ui/users/operatorsettingsdialog.h"
#include "main/ui/users/usersdialog.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/uilanguage.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/language.h"

namespace klv {

void TMainForm::mnuCallDataClick()
{
    const auto right = entryRight<rights::CallData>("mnuCallData");
    if (!right)
        return;
    TDBEditor editor(settings_, tableTransfer_, *right, this);
    editor.exec();
}

void TMainForm::mnuWorkPrefClick()
{
    const auto right = entryRight<rights::WorkPref>("mnuWorkPref");
    if (!right)
        return;
    Writelog(msg("@cUserModLog"));
    {
        TfrmUser window(settings_, *session_, *right, this);
        window.exec();
    }
    // The main window and the windows made at start-up switch at once; others when reopened.
    setUiLanguage(settings_.LanguageIndex);
    SetLangMain();
    emit languageChanged(settings_.LanguageIndex);
    SaveMainSettings();
}

void TMainForm::mnuPasswSetClick()
{
    const auto right = entryRight<rights::PasswSet>("mnuPasswSet");
    if (!right)
        return;
    TSetPass window(settings_, *session_, menuShape(), *right, this);
    window.exec();
}

void TMainForm::mnuBatchSetClick()
{
    const auto right = entryRight<rights::BatchSet>("mnuBatchSet");
    if (!right)
        return;
    TBatchDlg window(settings_, checks_, *right, this);
    window.exec();
}

void TMainForm::mnuLogClick()
{
    TLogDialog window(settings_, *session_, tableTransfer_, this);
    window.exec();
}

void TMainForm::mnuHonClick()
{
    if (Busy)
        return;
    const auto right = entryRight<rights::Hon>("mnuHon");
    if (!right)
        return;
    Busy = true;
    try {
        TfrmHon window(settings_, *session_, *right, this);
        window.exec();
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TMainForm::offerCalledDirectoryImport()
{
    if (settings_.UgyfImpFile.empty() || !paths::fileExists(settings_.UgyfImpFile))
        return;
    // The import writes the register: only a user who may keep it is asked; the file waits for
    // one.
    const auto right = session_->rights().prove<rights::Numbers>();
    if (!right)
        return;
    if (notify(msg("@cUgyfImp"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes, "Auto Import")
        != MsgButton::Yes)
        return;
    DirectoryImport imported;
    {
        BusyCursor cursor;
        QApplication::processEvents();
        // The register the lists read is the current site's (the shared folder's in a
        // single-site installation).
        imported = ImportCalledDirectory(*right, settings_.UgyfImpFile, settings_.SiteDataPath);
    }
    // The register's refusals in the words every master-data window gives them.
    const WordTable refusals = withRefusalWords({});
    const std::string report = directoryImportReport(
        imported, [&](std::string_view key) { return refusals.find(key, settings_.LanguageIndex).value_or(msg(key)); });
    if (imported.refused.empty())
        showMessage(report);
    else
        showWarning(report);
}

}  // namespace klv
