// TMainForm: the commands that open the administration windows.
#include "main/shell/mainform.h"

#include "main/masterdata/hon.h"
#include "main/shell/calleddirectory.h"
#include "main/shell/dbedit.h"
#include "main/shell/dm1.h"
#include "main/shell/logshow.h"
#include "main/shell/passworddlg.h"
#include "main/shell/setpassw.h"
#include "main/shell/uuser.h"
#include "platform/app/busycursor.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"

namespace klv {

void TMainForm::mnuCallDataClick()
{
    TDBEditor editor(*this, this);
    editor.exec();
}

void TMainForm::mnuWorkPrefClick()
{
    Writelog(msg("@cUserModLog"));
    {
        TfrmUser window(*this, this);
        window.exec();
    }
    // The main window and the windows made at start-up switch at once; others when reopened.
    setCurrentLanguage(LanguageIndex);
    SetLangMain();
    if (DM1)
        DM1->setLanguage(LanguageIndex);
    if (PasswordDlg)
        PasswordDlg->setLanguage(LanguageIndex);
    SaveMainSettings();
}

void TMainForm::mnuPasswSetClick()
{
    TSetPass window(*this, PasswordDlg ? PasswordDlg->AccessLevel : kFullAccess, menuShape(), this);
    window.exec();
}

void TMainForm::mnuLogClick()
{
    TLogDialog window(*this, this);
    window.exec();
}

void TMainForm::mnuHonClick()
{
    if (Busy)
        return;
    Busy = true;
    try {
        TfrmHon window(*this, this);
        window.exec();
    } catch (...) {
        Busy = false;
        throw;
    }
    Busy = false;
}

void TMainForm::offerCalledDirectoryImport()
{
    if (UgyfImpFile.empty() || !paths::fileExists(UgyfImpFile))
        return;
    if (notify(msg("@cUgyfImp"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes, "Auto Import")
        != MsgButton::Yes)
        return;
    int added = 0;
    {
        BusyCursor cursor;
        QApplication::processEvents();
        // The register the lists read is the current site's (the shared folder's in a
        // single-site installation).
        added = ImportCalledDirectory(UgyfImpFile, SiteDataPath);
    }
    showMessage(std::to_string(added) + msg("@cUgyfImported"));
}

}  // namespace klv
