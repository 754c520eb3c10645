// klvmain: the desktop program.
#include "common/clock.h"
#include "main/app/dbstrubinding.h"
#include "main/app/mainwindow.h"
#include "main/app/pricingbinding.h"
#include "main/app/startup.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/core/sample/samplewebuser.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/settings/version.h"
#include "main/core/users/mastercode.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"

#include <QApplication>

#include <cstring>
#include <iostream>
#include <string>

namespace {

// "klvmain --set-master-code": the installer sets (or, with an empty line, removes) the master
// code of this installation; it is read from standard input and kept only as a salted digest.
int setMasterCode()
{
    std::cerr << "Master code (six digits; an empty line removes it): " << std::flush;
    std::string code;
    std::getline(std::cin, code);
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    try {
        klv::storeMasterCode(klv::paths::joinPath(klv::paths::programFolder(), klv::kIniFileName), code);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    std::cerr << (code.empty() ? "The master code is removed.\n" : "The master code is set.\n");
    return 0;
}

// "klvmain --install-sample <folder>": lays the sample installation of <folder> into the data
// folder of Kalvora.ini when that holds no tables yet. Exit code 0: laid down; 2: the data
// folder holds tables and is left as it was; 1: failed (nothing of it stays).
int installSample(const std::string& sampleFolder)
{
    try {
        klv::MainSettings s;
        s.ExeDir = klv::paths::programFolder();
        const std::string iniPath = klv::paths::joinPath(s.ExeDir, klv::kIniFileName);
        klv::ensureMainSection(iniPath);
        klv::readMainSettings(klv::IniFile(iniPath), s, 0);
        klv::DbstruTableChecks checks;
        const klv::SampleOutcome done = klv::installSample(checks, s, sampleFolder, klv::Clock::today());
        if (!done.installed) {
            std::cerr << "The data folder " << s.SharedDataPath
                      << " holds tables already: the sample is not installed there.\n";
            return 2;
        }
        std::cerr << "The sample installation is laid down in " << s.SharedDataPath << ": site \"" << done.siteName
                  << "\", " << done.calls << " calls of " << done.firstDay.toIso() << " to " << done.lastDay.toIso()
                  << " waiting in " << done.collectionFolder << "\n"
                  << "Its calls in a browser, while " << klv::paths::joinPath(s.ExeDir, "klvnet")
                  << " runs: " << done.webPages << " as the user \"" << klv::kSampleWebLogin
                  << "\" (its password is in " << klv::paths::joinPath(sampleFolder, "README.md") << "; change it)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "The sample installation failed: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--set-master-code") == 0)
        return setMasterCode();
    if (argc == 3 && std::strcmp(argv[1], "--install-sample") == 0)
        return installSample(argv[2]);

    QApplication app(argc, argv);
    klv::installMessageWindows();
    // One copy per installation and user: another installation's copy may run beside it.
    klv::SingleInstance instance(QString::fromLatin1(klv::kAppTitle),
                                 QString::fromStdString(klv::paths::programFolder()));
    if (!instance.acquire()) {
        // A lock that cannot be made is said: without it a second copy could run beside this one.
        if (!instance.error().empty()) {
            klv::showError(instance.error());
            return 1;
        }
        return 0;
    }

    klv::DbstruTableChecks checks;
    klv::CalcPricing pricing;
    std::unique_ptr<klv::TMainForm> mainForm = klv::startProgram(checks, pricing);
    if (!mainForm)
        return 0;
    mainForm->show();
    return app.exec();
}
