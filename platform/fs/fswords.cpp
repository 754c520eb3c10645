#include "platform/fs/fswords.h"

#include "platform/words/wordtable.h"

#include <QString>

#include <cstring>

namespace klv {

namespace {

const WordTable& fsWords()
{
    static const WordTable table{
        {"@cSiteFolder", "Hibás telephelymappa: %1", "Invalid site folder: %1", "Dosar de site nevalid: %1"},
        {"@cEmptyRoot", "Hibás gyűjtési mappa: a gyűjtés gyökérmappája (ROUTE) üres",
         "Invalid collection folder: the collection root (ROUTE) is empty",
         "Dosar de colectare nevalid: rădăcina colectării (ROUTE) este goală"},
        {"@cRelativeRoot", "Hibás gyűjtési mappa: %1 nem abszolút mappa",
         "Invalid collection folder: %1 is not an absolute folder",
         "Dosar de colectare nevalid: %1 nu este un dosar absolut"},
        {"@cLockOpen", "A zárolófájl nem nyitható meg: %1", "Cannot open %1",
         "Fișierul de blocare nu poate fi deschis: %1"},
        {"@cLock", "A zárolófájl nem zárolható: %1", "Cannot lock %1", "Fișierul de blocare nu poate fi blocat: %1"},
    };
    return table;
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string withReason(const char* key, std::string_view path, int systemError)
{
    return fsWords().qtext(key).arg(q(path)).toStdString() + ": " + std::strerror(systemError);
}

}  // namespace

std::string invalidSiteFolderText(std::string_view dir)
{
    return fsWords().qtext("@cSiteFolder").arg(q(dir)).toStdString();
}

std::string emptyCollectionRootText() { return fsWords().text("@cEmptyRoot"); }

std::string relativeCollectionRootText(std::string_view root)
{
    return fsWords().qtext("@cRelativeRoot").arg(q(root)).toStdString();
}

std::string cannotOpenLockText(std::string_view path, int systemError)
{
    return withReason("@cLockOpen", path, systemError);
}

std::string cannotLockText(std::string_view path, int systemError) { return withReason("@cLock", path, systemError); }

}  // namespace klv
