// The exported entry of the department structure plug-in.
#include "plugins/dept/deptstr.h"

#include "plugins/dept/core/deptsettings.h"
#include "plugins/dept/ui/csoportmain.h"

#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"
#include "platform/notify/notifier.h"
#include "platform/words/language.h"

#include <QApplication>
#include <QThread>

#include <memory>

// The C entry point; every exception is caught here and shown, so none crosses the library
// boundary.
extern "C" KLVDEPT_API void DeptStr(int32_t LanguageIndex, int32_t SysID)
{
    try {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // With no QApplication, or when called off its thread, the call reports and returns
        // without building any window.
        if (!app || QThread::currentThread() != app->thread()) {
            klv::showError("DeptStr: the department structure window needs the program's window thread");
            return;
        }
        // A host that lends the plug-in its platform layer has installed them already.
        klv::installMessageWindows();
        // The scope stays alive until the call returns, so the window's texts use the clamped
        // language throughout.
        const klv::UiLanguageScope language(klv::clampLanguage(LanguageIndex));
        klv::dept::DeptSettings settings =
            klv::dept::loadDeptSettings(SysID, klv::clampLanguage(LanguageIndex), klv::paths::programFolder());
        // The active window may be null; unique_ptr deletes the dialog after exec returns or if it
        // throws.
        auto window = std::make_unique<klv::dept::TfrmCsoportMain>(std::move(settings), QApplication::activeWindow());
        window->setWindowModality(Qt::ApplicationModal);
        window->exec();
    } catch (const std::exception& e) {
        klv::showError(e.what());
    } catch (...) {
        klv::showError("DeptStr: unexpected error");
    }
}
