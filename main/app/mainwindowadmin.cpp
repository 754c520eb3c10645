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
    TDBEditor editor(settings_, tableTransfer_, this);
    editor.exec();
}

void TMainForm::mnuWorkPrefClick()
{
    Writelog(msg("@cUserModLog"));
    {
        TfrmUser window(settings_, *session_, this);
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
    TSetPass window(settings_, *session_, menuShape(), this);
    window.exec();
}

void TMainForm::mnuBatchSetClick()
{
    TBatchDlg window(settings_, checks_, this);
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
    Busy = true;
    try {
        TfrmHon window(settings_, *session_, this);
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
    if (notify(msg("@cUgyfImp"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes, "Auto Import")
        != MsgButton::Yes)
        return;
    DirectoryImport imported;
    {
        BusyCursor cursor;
        QApplication::processEvents();
        // The register the lists read is the current site's (the shared folder's in a
        // single-site installation).
        imported = ImportCalledDirectory(settings_.UgyfImpFile, settings_.SiteDataPath);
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
