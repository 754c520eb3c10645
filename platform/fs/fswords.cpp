/*
 * Builds the texts of the file layer from one table of keyed messages, each row holding a key and
 * a Hungarian, English and Romanian text. Callers get a text by key with its %1, %2 placeholders
 * filled through QString::arg. Texts for failures with a system error get ": " and strerror's
 * wording appended after the filled text. Every function here reads the same table, which is built
 * once on first use.
 */
#include "platform/fs/fswords.h"

#include "platform/words/wordtable.h"

#include <QString>

#include <cstring>

namespace klv {

namespace {

// A function-local static is built on the first call and kept until the program ends; since C++11
// a first call from two threads at once still builds it only once. Which of a row's three texts
// qtext and text return is left to WordTable.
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
        {"@cRead", "Nem olvasható: %1", "Cannot read %1", "Nu se poate citi %1"},
        {"@cWrite", "Nem írható: %1", "Cannot write %1", "Nu se poate scrie %1"},
        {"@cCreateFolder", "A mappa nem hozható létre: %1", "Cannot create folder %1", "Dosarul nu poate fi creat: %1"},
        {"@cNoFolderName", "Név nélküli mappa nem hozható létre", "Cannot create a folder without a name",
         "Nu se poate crea un dosar fără nume"},
        {"@cDelete", "Nem törölhető: %1", "Cannot delete %1", "Nu se poate șterge %1"},
        {"@cMove", "Nem helyezhető át: %1 ide: %2", "Cannot move %1 to %2", "Nu se poate muta %1 în %2"},
        {"@cRename", "Nem nevezhető át: %1 erre: %2", "Cannot rename %1 to %2", "Nu se poate redenumi %1 în %2"},
        {"@cIsFolder", "ez egy mappa", "it is a folder", "este un dosar"},
        {"@cNotAFile", "nem fájl", "not a file", "nu este un fișier"},
        {"@cIsFifo", "nem fájl, hanem csővezeték (FIFO)", "not a file but a pipe (FIFO)",
         "nu este un fișier, ci o conductă (FIFO)"},
        {"@cIsDevice", "nem fájl, hanem eszköz", "not a file but a device", "nu este un fișier, ci un dispozitiv"},
        {"@cIsSocket", "nem fájl, hanem socket", "not a file but a socket", "nu este un fișier, ci un socket"},
        {"@cIsLink", "nem fájl, hanem szimbolikus hivatkozás", "not a file but a symbolic link",
         "nu este un fișier, ci o legătură simbolică"},
        {"@cLinkOnWay", "az útvonalán szimbolikus hivatkozás áll: %1; a mappát a valódi útvonalával kell megadni",
         "a symbolic link lies on its path: %1; give the folder by its real path",
         "pe calea sa se află o legătură simbolică: %1; indicați dosarul prin calea sa reală"},
        {"@cHardLink", "a fájlnak más neve is van (%1 hivatkozás)", "the file has other names too (%1 links)",
         "fișierul are și alte nume (%1 legături)"},
        {"@cStrangersFile", "egy másik felhasználó (%1) fájlja, aki a mappáját nem írhatja",
         "a file of another user (%1) who may not write its folder",
         "un fișier al altui utilizator (%1) care nu poate scrie în dosarul său"},
        {"@cSetAside", "%1: %2; félretéve mint %3, a programok újra létrehozzák",
         "%1: %2; set aside as %3, the programs make it anew", "%1: %2; pus deoparte ca %3, programele îl refac"},
        {"@cLinkLeadsOut", "a hivatkozás a mappáján kívülre vezet (%1), ezért nem lett átvéve",
         "the link leads out of its folder (%1), so it was not taken over",
         "legătura duce în afara dosarului său (%1), deci nu a fost preluată"},
        {"@cLinkNotTaken", "szimbolikus hivatkozás (ide vezet: %1), ezért nem lett átvéve",
         "a symbolic link (it leads to %1), so it was not taken over",
         "o legătură simbolică (duce la %1), deci nu a fost preluată"},
        {"@cTooBig", "nagyobb, mint %1 bájt", "larger than %1 bytes", "mai mare de %1 octeți"},
        {"@cFileHasName", "egy fájlnak ez a neve", "a file has that name", "un fișier are acest nume"},
        {"@cNoFileName", "nincs fájlnév", "no file name", "lipsește numele fișierului"},
        {"@cNotOpen", "a fájl nincs megnyitva", "the file is not open", "fișierul nu este deschis"},
        {"@cLockHeld", "egy másik program zárolva tartja", "another program keeps it locked",
         "un alt program îl ține blocat"},
        {"@cLockHeldBy", "Egy másik program zárolva tartja: %1", "Another program keeps it locked: %1",
         "Un alt program îl ține blocat: %1"},
        {"@cLockUntrusted",
         "a zárolófájlt az is megnyithatja, aki a mappáját csak olvashatja (jogai %1, tulajdonosa %2), ezért nem "
         "megbízható: törölje, a programok újra létrehozzák",
         "the lock file can be opened by those who may only read its folder (mode %1, owner %2), so it is not "
         "trusted: delete it, the programs make it again",
         "fișierul de blocare poate fi deschis și de cei care doar citesc dosarul (mod %1, proprietar %2), deci nu "
         "este de încredere: ștergeți-l, programele îl refac"},
        {"@cLinesToEventLog", "a sorai az eseménynaplóba kerülnek", "its lines go to the event log",
         "liniile sale merg în jurnalul de evenimente"},
    };
    // A reference to the static is returned, so no call copies the table.
    return table;
}

// Converts by pointer and length rather than by C string: a view need not end in NUL, and UTF-8
// path bytes become the right characters.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Only %1 is filled, with the path. The system's message for systemError follows after ": ", e.g.
// key "@cLock", path "/x/l" and EAGAIN give the table's lock text for "/x/l", then ": " and
// strerror(EAGAIN).
std::string withReason(const char* key, std::string_view path, int systemError)
{
    return fsWords().qtext(key).arg(q(path)).toStdString() + ": " + std::strerror(systemError);
}

}  // namespace

// Each QString::arg call replaces the lowest-numbered %n still left, so args fill %1, %2 ... in
// the order given: "@cMove" with {"a", "b"} puts a at %1, then b at %2. With no args the text
// comes back as the table holds it.
std::string fsText(std::string_view key, std::initializer_list<std::string_view> args)
{
    QString text = fsWords().qtext(key);
    for (std::string_view arg : args)
        text = text.arg(q(arg));
    // The filled QString goes back to std::string as UTF-8.
    return text.toStdString();
}

std::string invalidSiteFolderText(std::string_view dir)
{
    return fsWords().qtext("@cSiteFolder").arg(q(dir)).toStdString();
}

// The text takes no argument, so it is returned unfilled.
std::string emptyCollectionRootText() { return fsWords().text("@cEmptyRoot"); }

std::string relativeCollectionRootText(std::string_view root)
{
    return fsWords().qtext("@cRelativeRoot").arg(q(root)).toStdString();
}

std::string cannotOpenLockText(std::string_view path, std::string_view reason)
{
    // The reason is appended after ": " as given and is not passed through arg, so any text it
    // holds is kept as it is.
    return fsWords().qtext("@cLockOpen").arg(q(path)).toStdString() + ": " + std::string(reason);
}

// The system's reason is worded by strerror, after the filled lock text.
std::string cannotLockText(std::string_view path, int systemError) { return withReason("@cLock", path, systemError); }

}  // namespace klv
