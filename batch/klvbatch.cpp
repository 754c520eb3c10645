// klvbatch: the batch program. It runs unattended in the tray: no message of its own, of the
// table checks or of the import ever waits for a person; they all go to "KalvoBat.dbg".
// "klvbatch /closeafter" ends with exit code 1 when its run met an error (a table, a step or a
// mail that failed), so that the scheduler that started it can tell; 0 otherwise; 2 when another
// run of the installation lives.
#include "batch/calcbinding.h"
#include "batch/core/batchstart.h"
#include "batch/core/batchtexts.h"
#include "batch/core/batlog.h"
#include "batch/ui/batmain.h"
#include "platform/app/singleinstance.h"
#include "platform/fs/paths.h"
#include "platform/gui/uilanguage.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"

#include <QApplication>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The running program's path: the program folder and the name under which it is known.
std::string programPath()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return klv::paths::joinPath(klv::paths::programFolder(), ec ? "klvbatch" : exe.filename().string());
}

}  // namespace

int main(int argc, char** argv)
{
    // A copy of this installation that already runs is found by its lock; this one then ends at
    // once. Another installation's copy may run beside it.
    QApplication app(argc, argv);
    klv::SingleInstance instance(QString::fromUtf8(klv::batch::kAppTitle),
                                 QString::fromStdString(klv::paths::programFolder()));
    if (!instance.acquire()) {
        // A lock that cannot be made is said: without it a second copy could run beside this one.
        if (!instance.error().empty()) {
            klv::showError(instance.error());
            return 1;
        }
        // Said where a scheduler's run is looked into: its calls wait for the living run.
        // A lock file that a reader of the folder may hold says so: no copy may run then.
        std::string where = instance.lockFilePath().toStdString();
        if (const std::string why = instance.untrustedText(); !why.empty())
            where += ": " + why;
        const std::string text = std::string(klv::batch::kAnotherRunLives) + " (" + where + ")";
        klv::setUnattended(true);
        klv::batch::BatchLog(klv::paths::programFolder()).BatLog(text);
        std::cerr << text << std::endl;
        return klv::batch::kExitAnotherRun;
    }
    QApplication::setApplicationDisplayName(QString::fromUtf8(klv::batch::kAppTitle));
    // Closing or minimising the window hides it in the tray; the program ends by its own rules.
    QApplication::setQuitOnLastWindowClosed(false);
    // Its options dialog and the questions it asks are Hungarian; so are Qt's buttons and file
    // dialogs in them (the main window keeps its fixed English words).
    klv::setUiLanguage(klv::kHungarian);

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    klv::batch::BatchStartSettings settings = klv::batch::readStartSettings(programPath(), arguments);
    klv::batch::installBatchProgramLog(settings.programFolder);
    klv::setUnattended(true);
    for (const std::string& error : {settings.iniError, settings.optionsError})
        if (!error.empty()) {
            klv::batch::BatchLog(settings.programFolder).logError(error);
            std::cerr << error << std::endl;
            return 1;
        }

    const bool closeAfter = settings.closeAfter;
    klv::batch::TBatchMain window(std::move(settings), klv::batch::calcSiteImporter());
    window.show();
    const int exitCode = app.exec();
    return closeAfter && window.program().runFailed() ? 1 : exitCode;
}
