// klvmain: the desktop program.
#include "common/clock.h"
#include "main/app/dbstrubinding.h"
#include "main/app/mainwindow.h"
#include "main/app/pricingbinding.h"
#include "main/app/startup.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/core/sample/samplewebuser.h"
#include "main/core/settings/commandline.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/settings/version.h"
#include "main/core/users/mastercode.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

namespace {

// "klvmain --set-master-code": the installer sets (or, with an empty line, removes) the master
// code of this installation; it is read from standard input and kept only as a salted digest.
int setMasterCode()
{
    const klv::WordTable& words = klv::commandLineWords();
    std::cerr << words.text("@cMasterPrompt") << std::flush;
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
    std::cerr << words.text(code.empty() ? "@cMasterRemoved" : "@cMasterSet") << '\n';
    return 0;
}

// "klvmain --install-sample <folder>": lays the sample installation of <folder> into the data
// folder of Kalvora.ini when that holds no tables yet. Exit code 0: laid down; 2: the data
// folder holds tables and is left as it was; 1: failed (nothing of it stays).
int installSample(const std::string& sampleFolder)
{
    const klv::WordTable& words = klv::commandLineWords();
    try {
        klv::MainSettings s;
        s.ExeDir = klv::paths::programFolder();
        const std::string iniPath = klv::paths::joinPath(s.ExeDir, klv::kIniFileName);
        klv::ensureMainSection(iniPath);
        klv::readMainSettings(klv::IniFile(iniPath), s, 0);
        klv::DbstruTableChecks checks;
        const klv::SampleOutcome done = klv::installSample(checks, s, sampleFolder, klv::Clock::today());
        const auto q = [](const std::string& text) { return QString::fromStdString(text); };
        if (!done.installed) {
            std::cerr << words.qtext("@cSampleHeld").arg(q(s.SharedDataPath)).toStdString() << '\n';
            return 2;
        }
        std::cerr << words.qtext("@cSampleLaid")
                         .arg(q(s.SharedDataPath), q(done.siteName), QString::number(done.calls),
                              q(done.firstDay.toIso()), q(done.lastDay.toIso()), q(done.collectionFolder),
                              q(klv::paths::joinPath(s.ExeDir, "klvnet")), q(done.webPages),
                              QString::fromLatin1(klv::kSampleWebLogin))
                         .arg(q(klv::paths::joinPath(sampleFolder, "README.md")))
                         .toStdString()
                  << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << words.text("@cSampleFailed") << e.what() << '\n';
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // What the program says before its windows, in the language of its Kalvora.ini.
    klv::setCurrentLanguage(klv::configuredLanguage(klv::paths::programFolder()));
    const klv::MainCommandLine line = klv::parseMainCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case klv::MainCommandLine::Action::Usage:
        std::cerr << klv::mainUsageText(line);
        return 2;
    case klv::MainCommandLine::Action::SetMasterCode:
        return setMasterCode();
    case klv::MainCommandLine::Action::InstallSample:
        return installSample(line.sampleFolder);
    case klv::MainCommandLine::Action::Desktop:
        break;
    }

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
        // A lock file that a reader of the program folder may hold is not taken for another copy
        // without a word.
        if (const std::string why = instance.untrustedText(); !why.empty()) {
            klv::showError(klv::FileLock::heldText(instance.lockFilePath().toStdString()));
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
