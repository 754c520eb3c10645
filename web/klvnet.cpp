// klvnet: the web query server. Its window starts the server at its first show; on a machine
// without a desktop it runs under Qt's offscreen platform, and SIGINT or SIGTERM end it as
// closing the window does (the settings are kept, the sessions end).

#include "common/displaytext.h"
#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"
#include "web/core/websettings.h"
#include "web/server/openfiles.h"
#include "web/ui/webservform.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Every connection holds files: the server takes what the system allows it.
    klv::web::raiseOpenFilesLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kalvora netServer");
    klv::installMessageWindows();
    klv::setUiLanguage(klv::kHungarian);  // the server's windows speak Hungarian only
    const std::string programFolder = klv::paths::programFolder();
    // Without a screen nobody can answer a message box: messages go to the log instead.
    if (QGuiApplication::platformName() == "offscreen" || QGuiApplication::platformName() == "minimal")
        klv::setUnattended(true);
    // An options file that is there but cannot be read (its rights, a link, a second name of
    // another file, a pipe) is said and the server does not start: its defaults would listen on
    // every address of the machine, serve another data folder, and be written over it at the end.
    for (const std::string& file :
         {klv::web::optionsFilePath(programFolder), klv::paths::joinPath(programFolder, "Kalvora.ini")})
        if (const std::string error = klv::IniFile(file).readError(); !error.empty()) {
            klv::showError(error);
            return 1;
        }
    const std::string currency =
        klv::IniFile(klv::paths::joinPath(programFolder, "Kalvora.ini")).readString("MAIN", "Currency", "Ft");
    klv::setCurrencyString(currency.empty() ? std::string() : " " + currency);

    klv::web::TWebServForm window(programFolder);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) == 0) {
        auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &byte, 1);
            window.close();
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    window.show();
    return app.exec();
}
