#include "main/shell/startup.h"

#include "main/shell/dm1.h"
#include "main/shell/mainform.h"
#include "main/shell/mastercode.h"
#include "main/shell/passworddlg.h"
#include "main/shell/proform.h"
#include "main/shell/programicon.h"
#include "main/shell/rectime.h"
#include "main/shell/version.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

#include <QApplication>

namespace klv {

bool createStartupWindows(TableChecks& checks, Pricing& pricing)
{
    QApplication::setApplicationDisplayName(kAppTitle);
    QApplication::setWindowIcon(programIcon());

    MainForm = new TMainForm(checks, pricing);
    MainForm->setRectimeDialog([] {
        TRectime window(*MainForm, MainForm->tableChecks(), MainForm);
        return window.exec() == QDialog::Accepted;
    });
    auto* splash = new TProForm(MainForm->LanguageIndex);
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    DM1 = new TDM1(*MainForm, MainForm);
    splash->StepIt();
    MainForm->setWindowTitle(kAppTitle);
    splash->StepIt();
    PasswordDlg =
        new TPasswordDlg(*MainForm, MasterCode::fromIni(paths::joinPath(MainForm->ExeDir, kIniFileName)), MainForm);
    for (int i = 0; i < 4; ++i)
        splash->StepIt();
    // The report windows of the lists join here; each step stands for one of them.
    for (int i = 0; i < 4; ++i)
        splash->StepIt();
    QApplication::processEvents();

    if (PasswordDlg->AccessLevel == kNoAccess) {
        // The login dialog must not open behind the splash.
        splash->hide();
        try {
            PasswordDlg->execLogin();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    splash->close();
    return PasswordDlg->AccessLevel > kNoAccess;
}

}  // namespace klv
