// The exported entry of libklvlookup.so.
#include "plugins/lookup/klvlookup.h"

#include "common/textlines.h"
#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"
#include "plugins/lookup/ui/tudakdialog.h"

#include <QApplication>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" KLVLOOKUP_API void Tudakozo(const char* AreaCode, const char* Numbers, char** Names)
{
    // With no place to write the result, nothing is done at all.
    if (!Names)
        return;
    *Names = nullptr;
    // The dialog needs the host's GUI thread; elsewhere nobody can watch or cancel it.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    try {
        // A null AreaCode or Numbers is taken as empty text.
        klv::lookup::TfrmTudak dialog(klv::paths::programFolder(), AreaCode ? AreaCode : "",
                                      klv::splitTextLines(Numbers ? Numbers : ""), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return;
        const std::string text = klv::joinTextLines(dialog.names());
        // The buffer comes from malloc so that the caller can release it with free(). The copy
        // includes the terminating NUL.
        char* out = static_cast<char*>(std::malloc(text.size() + 1));
        if (!out)
            return;
        std::memcpy(out, text.c_str(), text.size() + 1);
        *Names = out;
    } catch (const std::exception& e) {
        // The exception's text is shown to the user and *Names stays NULL.
        klv::showError(e.what());
    }
}
