// TMainForm: the commands that open the administration windows.
#include "main/shell/mainform.h"

#include "main/shell/busycursor.h"
#include "main/shell/calleddirectory.h"
#include "main/shell/dbedit.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

namespace klv {

void TMainForm::mnuCallDataClick()
{
    TDBEditor editor(*this, this);
    editor.exec();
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
