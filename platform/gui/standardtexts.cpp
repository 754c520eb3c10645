#include "platform/gui/standardtexts.h"

#include "platform/words/language.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstring>

namespace klv {

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* hungarian;
    const char* romanian;
};

// The sources as Qt 6 writes them; the English column is the source itself.
constexpr Text kTexts[] = {
    {"QPlatformTheme", "OK", "OK", "OK"},
    {"QPlatformTheme", "Save", "Mentés", "Salvare"},
    {"QPlatformTheme", "Save All", "Összes mentése", "Salvare toate"},
    {"QPlatformTheme", "Open", "Megnyitás", "Deschidere"},
    {"QPlatformTheme", "&Yes", "&Igen", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Igen, &mindre", "Da la &toate"},
    {"QPlatformTheme", "&No", "&Nem", "&Nu"},
    {"QPlatformTheme", "N&o to All", "N&em, egyikre sem", "N&u la toate"},
    {"QPlatformTheme", "Abort", "Megszakítás", "Abandon"},
    {"QPlatformTheme", "Retry", "Újra", "Reîncercare"},
    {"QPlatformTheme", "Ignore", "Kihagyás", "Ignorare"},
    {"QPlatformTheme", "Close", "Bezárás", "Închidere"},
    {"QPlatformTheme", "Cancel", "Mégsem", "Anulare"},
    {"QPlatformTheme", "Discard", "Elvetés", "Renunțare"},
    {"QPlatformTheme", "Help", "Súgó", "Ajutor"},
    {"QPlatformTheme", "Apply", "Alkalmaz", "Aplicare"},
    {"QPlatformTheme", "Reset", "Visszaállítás", "Resetare"},
    {"QPlatformTheme", "Restore Defaults", "Alapértékek", "Valori implicite"},
    {"QFileDialog", "Look in:", "Hely:", "Caută în:"},
    {"QFileDialog", "File &name:", "&Fájlnév:", "&Nume fișier:"},
    {"QFileDialog", "Files of type:", "Fájltípus:", "Fișiere de tipul:"},
    {"QFileDialog", "&Open", "&Megnyitás", "&Deschidere"},
    {"QFileDialog", "&Save", "&Mentés", "&Salvare"},
    {"QFileDialog", "&Choose", "&Kiválasztás", "&Alegere"},
    {"QFileDialog", "Cancel", "Mégsem", "Anulare"},
    {"QFileDialog", "Back", "Vissza", "Înapoi"},
    {"QFileDialog", "Parent Directory", "Szülőmappa", "Dosarul părinte"},
    {"QFileDialog", "Create New Folder", "Új mappa", "Dosar nou"},
    {"QFileDialog", "List View", "Lista", "Listă"},
    {"QFileDialog", "Detail View", "Részletek", "Detalii"},
    {"QFileDialog", "Open", "Megnyitás", "Deschidere"},
    {"QFileDialog", "Save As", "Mentés másként", "Salvare ca"},
    {"QFileDialog", "Find Directory", "Mappa keresése", "Căutare dosar"},
    {"QFileDialog", "All Files (*)", "Minden fájl (*)", "Toate fișierele (*)"},
    {"QFileSystemModel", "Name", "Név", "Nume"},
    {"QFileSystemModel", "Size", "Méret", "Dimensiune"},
    {"QFileSystemModel", "Type", "Típus", "Tip"},
    {"QFileSystemModel", "Date Modified", "Módosítva", "Data modificării"},
};

class StandardTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return standardText(context, source);
    }
};

}  // namespace

QString standardText(const char* context, const char* source)
{
    const int language = currentLanguage();
    if (language == kEnglish || !context || !source)
        return {};
    for (const Text& t : kTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0)
            return QString::fromUtf8(language == kRomanian ? t.romanian : t.hungarian);
    return {};
}

void installStandardTexts()
{
    if (!QCoreApplication::instance())
        return;
    // Not a child of the application: a plug-in library that links this layer can be unloaded
    // while the application lives on, and its translator has to go with it (the destructor takes
    // it out of the application's list).
    static StandardTexts texts;
    static bool installed = false;
    if (!installed)
        installed = QCoreApplication::installTranslator(&texts);
}

}  // namespace klv
