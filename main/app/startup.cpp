#include "main/app/startup.h"

#include "main/app/mainwindow.h"
#include "main/app/splashwindow.h"
#include "main/core/calls/datamodule.h"
#include "main/core/settings/version.h"
#include "main/core/users/mastercode.h"
#include "main/ui/common/programicon.h"
#include "main/ui/repricing/repricingwindow.h"
#include "main/ui/users/logindialog.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"

#include <QApplication>

namespace klv {

std::unique_ptr<TMainForm> createMainForm(TableChecks& checks, Pricing& pricing)
{
    auto mainForm = std::make_unique<TMainForm>(checks, pricing);
    TMainForm* window = mainForm.get();
    window->setRectimeDialog([window](RightProof<rights::Recalc> right) {
        TRectime dialog(window->settings(), window->tableChecks(), right, window);
        return dialog.exec() == QDialog::Accepted;
    });
    return mainForm;
}

TDM1* createDataModule(TMainForm& mainForm)
{
    auto* dataModule = new TDM1(mainForm.settings(), &mainForm);
    QObject::connect(&mainForm, &TMainForm::languageChanged, dataModule, &TDM1::setLanguage);
    mainForm.setDataModule(dataModule);
    return dataModule;
}

TPasswordDlg* createLoginDialog(TMainForm& mainForm)
{
    auto* login = new TPasswordDlg(mainForm.settings(),
                                   MasterCode::fromIni(paths::joinPath(mainForm.settings().ExeDir, kIniFileName)),
                                   mainForm.session(), &mainForm);
    QObject::connect(&mainForm, &TMainForm::languageChanged, login, &TPasswordDlg::setLanguage);
    return login;
}

std::unique_ptr<TMainForm> startProgram(TableChecks& checks, Pricing& pricing)
{
    QApplication::setApplicationDisplayName(kAppTitle);
    QApplication::setWindowIcon(programIcon());
    // A Kalvora.ini that is there but cannot be read (its rights, a folder or a pipe at its name)
    // is said and the program ends, as the batch program does: its defaults would name another
    // data folder, where a first start would lay a new site.
    if (const std::string error = IniFile(paths::joinPath(paths::programFolder(), kIniFileName)).readError();
        !error.empty()) {
        showError(error);
        return nullptr;
    }

    std::unique_ptr<TMainForm> mainForm = createMainForm(checks, pricing);
    auto* splash = new TProForm(mainForm->settings().LanguageIndex);
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    createDataModule(*mainForm);
    splash->StepIt();
    mainForm->setWindowTitle(kAppTitle);
    splash->StepIt();
    TPasswordDlg* login = createLoginDialog(*mainForm);
    for (int i = 0; i < 4; ++i)
        splash->StepIt();
    // The report windows of the lists join here; each step stands for one of them.
    for (int i = 0; i < 4; ++i)
        splash->StepIt();
    QApplication::processEvents();

    UserSession& session = mainForm->session();
    if (session.AccessLevel == kNoAccess) {
        // The login dialog must not open behind the splash.
        splash->hide();
        try {
            login->execLogin();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    splash->close();
    if (session.AccessLevel <= kNoAccess)
        return nullptr;
    return mainForm;
}

}  // namespace klv
