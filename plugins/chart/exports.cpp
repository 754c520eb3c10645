// The plug-in's entry: the chart window shown modally on the host's GUI thread.
#include "plugins/chart/klvchart.h"

#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"
#include "plugins/chart/ui/statwindow.h"

#include <QApplication>
#include <QThread>

#include <string>

extern "C" KLVCHART_API void Stat(const char* DbPath)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // The window's messages in message boxes, also where the host has not installed them.
    klv::installMessageWindows();
    // The chart speaks Hungarian only, Qt's buttons and dialogs in it too, whatever the host's
    // language; the host's comes back when the window closes.
    const klv::UiLanguageScope language(klv::kHungarian);
    try {
        // The short text of the old entry: at most 255 bytes, cut where a character starts.
        std::string folder = DbPath ? DbPath : "";
        if (folder.size() > 255) {
            size_t cut = 255;
            while (cut > 0 && (static_cast<unsigned char>(folder[cut]) & 0xC0) == 0x80)
                --cut;
            folder.resize(cut);
        }
        klv::chart::TfrmStat window(klv::paths::withTrailingSlash(klv::paths::toSlashes(folder)));
        window.exec();
    } catch (const std::exception& e) {
        klv::showError(e.what());
    }
}
