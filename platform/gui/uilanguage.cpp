#include "platform/gui/uilanguage.h"

#include "platform/gui/filedialoglocale.h"
#include "platform/gui/standardtexts.h"
#include "platform/words/language.h"

#include <QCoreApplication>
#include <QEvent>

namespace klv {

namespace {

// Qt's own widgets that are open retranslate themselves on this event.
void announceLanguageChange()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
}

}  // namespace

QLocale localeOf(int lang)
{
    switch (clampLanguage(lang)) {
    case kEnglish:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case kRomanian:
        return QLocale(QLocale::Romanian, QLocale::Romania);
    default:
        return QLocale(QLocale::Hungarian, QLocale::Hungary);
    }
}

void setUiLanguage(int lang)
{
    installStandardTexts();
    followLanguageInFileDialogs();
    setCurrentLanguage(lang);
    QLocale::setDefault(localeOf(lang));
    announceLanguageChange();
}

UiLanguageScope::UiLanguageScope(int lang)
    : previousLanguage_(currentLanguage()), previousLocale_(QLocale()), installedTexts_(installStandardTexts())
{
    setCurrentLanguage(lang);
    QLocale::setDefault(localeOf(lang));
    announceLanguageChange();
}

UiLanguageScope::~UiLanguageScope()
{
    // A plug-in with a platform layer of its own takes its translation away again; one that
    // shares the host's gives the host its language back.
    if (installedTexts_)
        removeStandardTexts();
    setCurrentLanguage(previousLanguage_);
    QLocale::setDefault(previousLocale_);
    announceLanguageChange();
}

}  // namespace klv
