// bdepurge: removes the old database engine's folder and registry keys after asking.
#include "platform/gui/messagewindows.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/language.h"
#include "tools/bdepurge/purgedialog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    klv::installMessageWindows();
    klv::setUiLanguage(klv::kHungarian);
    klv::bdepurge::TForm1 dialog;
    dialog.exec();
    return 0;
}
