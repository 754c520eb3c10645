// The exported routines: C arguments in, the checks of dbstru/tables/ called. No exception
// leaves an extern "C" routine.

#include "dbstru/klvdbstru.h"

#include "dbstru/engine/folders.h"
#include "dbstru/engine/guard.h"
#include "dbstru/tables/tables.h"

#include <cstring>

using klv::dbstru::argText;
namespace d = klv::dbstru;

namespace {

// Copies text into the caller's buffer, cut at a UTF-8 character boundary so that it fits with
// its closing NUL.
void copyError(const std::string& text, char* buffer, int32_t size)
{
    // A null buffer or a size of zero or less gets nothing written, not even a NUL, so the caller
    // then has no text to read.
    if (!buffer || size <= 0)
        return;
    // At most size - 1 bytes are kept, leaving room for the NUL; a size of 1 gives n = 0 and an
    // empty string.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    // Steps back while the byte at n is a UTF-8 continuation byte (10xxxxxx), so the cut falls
    // before a character's lead byte. Example: "aé" is the bytes 61 C3 A9; with size 3, n = 2, A9
    // is a continuation byte, so n becomes 1 and the buffer holds "a". When the whole text fits, n
    // equals text.size() and the loop does not run.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;  // do not split a character
    std::memcpy(buffer, text.data(), n);
    // The buffer always ends in a NUL once it has been written, whether or not the text was cut.
    buffer[n] = '\0';
}

// Runs a routine whose error belongs to the caller: false and the text on failure.
template <class F>
bool reported(F&& work, char* errorText, int32_t errorTextSize) noexcept
{
    try {
        work();
        // On success the buffer is cleared to an empty string, so the caller never reads an
        // earlier call's text as this call's error.
        copyError({}, errorText, errorTextSize);
        return true;
    } catch (...) {
        // Fetching or copying the error text may itself throw. A second try keeps that from
        // escaping, because an exception leaving a noexcept function calls std::terminate.
        try {
            copyError(d::currentErrorText(), errorText, errorTextSize);
        } catch (...) {
            // This fixed text takes the place of the current error text whenever that text could
            // not be obtained or copied.
            copyError("Unknown error", errorText, errorTextSize);
        }
        return false;
    }
}

// The checks catch their own errors; this only keeps anything unforeseen (such as running out
// of memory while copying an argument) from crossing the C boundary.
template <class F>
void contained(const char* prefix, F&& work) noexcept
{
    // Unlike reported, nothing goes back to the caller: the routine's name is handed to d::guarded
    // as the prefix, and what happens to an error is left to it.
    d::guarded(prefix, [&] { work(); });
}

}  // namespace

namespace klv::dbstru {

// C++ overload for callers inside the program. It has no guard, so any exception from datConv
// reaches the caller. It does not clash with the extern "C" CHKDB_DATCONV, which lies outside this
// namespace.
void CHKDB_DATCONV(const std::string& Path) { datConv(Path); }

// Like the overload above, this unguarded overload lets exceptions from deleteIndexes reach the
// C++ caller, while the extern "C" DELETEINDEXES reports them through its buffer instead.
void DELETEINDEXES(const std::string& Path, const std::string& TableFile) { deleteIndexes(Path, TableFile); }

}  // namespace klv::dbstru

extern "C" {

void CHKDB_MUNKA(const char* Path, const char* TableFile, bool Recreate)
{
    // Both C strings go through argText inside the lambda, so a failure while converting them is
    // also caught by contained. Recreate is passed to chkMunka unchanged.
    contained("CHKDB_MUNKA: ", [&] { d::chkMunka(argText(Path), argText(TableFile), Recreate); });
}

void CHKDB_GYUJTOK(const char* Path, const char* TableFile, bool Recreate)
{
    contained("CHKDB_GYUJTOK: ", [&] { d::chkGyujtok(argText(Path), argText(TableFile), Recreate); });
}

void CHKDB_INFO(const char* Path, const char* TableFile)
{
    contained("CHKDB_INFO: ", [&] { d::chkInfo(argText(Path), argText(TableFile)); });
}

void CHKDB_GONGY(const char* Path, const char* TableFile, bool Recreate)
{
    contained("CHKDB_GONGY: ", [&] { d::chkGongy(argText(Path), argText(TableFile), Recreate); });
}

// One of only two C routines that report failure: false is returned and the text is written to
// ErrorText, which is cut to ErrorTextSize.
bool CHKDB_DATCONV(const char* Path, char* ErrorText, int32_t ErrorTextSize)
{
    return reported([&] { d::datConv(argText(Path)); }, ErrorText, ErrorTextSize);
}

// The path argument is unnamed and never read.
void CHKDB_LSTCONV(const char*)
{
    // Nothing to convert in the saved lists.
}

void CHKDB_RULES(const char* Path)
{
    contained("CHKDB_RULES: ", [&] { d::chkRules(argText(Path)); });
}

void CHKDB_MELLEK(const char* Path)
{
    contained("CHKDB_MELLEK: ", [&] { d::chkMellek(argText(Path)); });
}

void CHKDB_CSOPORT(const char* Path, const char* RootName, int32_t DefaultService)
{
    // RootName is converted like the path, and DefaultService is passed to chkCsoport as given.
    contained("CHKDB_CSOPORT: ", [&] { d::chkCsoport(argText(Path), argText(RootName), DefaultService); });
}

void CHKDB_PIN(const char* Path)
{
    contained("CHKDB_PIN: ", [&] { d::chkPin(argText(Path)); });
}

void CHKDB_PABX(const char* Path)
{
    contained("CHKDB_PABX: ", [&] { d::chkPabx(argText(Path)); });
}

void CHKDB_COGRP(const char* Path, const char* RootName, const char* RootPrk, int32_t DefaultService)
{
    // The root name, RootPrk and DefaultService all go to chkCogrp in the same order as the
    // routine's parameters.
    contained("CHKDB_COGRP: ",
              [&] { d::chkCogrp(argText(Path), argText(RootName), argText(RootPrk), DefaultService); });
}

void CHKDB_ACCOUNT(const char* Path)
{
    contained("CHKDB_ACCOUNT: ", [&] { d::chkAccount(argText(Path)); });
}

void CHKDB_UGYFEL(const char* Path)
{
    contained("CHKDB_UGYFEL: ", [&] { d::chkUgyfel(argText(Path)); });
}

void CHKDB_TELSZCSOP(const char* Path)
{
    contained("CHKDB_TELSZCSOP: ", [&] { d::chkTelszcsop(argText(Path)); });
}

void CHKDB_DISCNT(const char* Path)
{
    contained("CHKDB_DISCNT: ", [&] { d::chkDiscnt(argText(Path)); });
}

void CHKDB_KKRT(const char* Path)
{
    contained("CHKDB_KKRT: ", [&] { d::chkKkrt(argText(Path)); });
}

void CHKDB_HOTEL(const char* Path)
{
    contained("CHKDB_HOTEL: ", [&] { d::chkHotel(argText(Path)); });
}

void CHKDB_SYSDBF(const char* Path)
{
    contained("CHKDB_SYSDBF: ", [&] { d::chkSysdbf(argText(Path)); });
}

void CHKDB_KOZP(const char* Path)
{
    contained("CHKDB_KOZP: ", [&] { d::chkKozp(argText(Path)); });
}

void CHKDB_PPPDSCR(const char* Path)
{
    contained("CHKDB_PPPDSCR: ", [&] { d::chkPppdscr(argText(Path)); });
}

void CHKDB_LOGDB(const char* Path)
{
    contained("CHKDB_LOGDB: ", [&] { d::chkLogdb(argText(Path)); });
}

void CHKDB_FILTER(const char* Path)
{
    contained("CHKDB_FILTER: ", [&] { d::chkFilter(argText(Path)); });
}

void CHKDB_FILTNOD(const char* Path)
{
    contained("CHKDB_FILTNOD: ", [&] { d::chkFiltnod(argText(Path)); });
}

void CHKDB_VIEW(const char* Path)
{
    contained("CHKDB_VIEW: ", [&] { d::chkView(argText(Path)); });
}

void CHKDB_BATMAINDB(const char* Path)
{
    // The exported name and the check it calls differ: CHKDB_BATMAINDB runs chkBatmain, and the
    // same holds for the other ...DB routines that follow.
    contained("CHKDB_BATMAINDB: ", [&] { d::chkBatmain(argText(Path)); });
}

void CHKDB_BATUNITDB(const char* Path)
{
    contained("CHKDB_BATUNITDB: ", [&] { d::chkBatunit(argText(Path)); });
}

void CHKDB_BATFILEDB(const char* Path)
{
    contained("CHKDB_BATFILEDB: ", [&] { d::chkBatfile(argText(Path)); });
}

void CHKDB_BATMAILDB(const char* Path)
{
    contained("CHKDB_BATMAILDB: ", [&] { d::chkBatmail(argText(Path)); });
}

void CHKDB_BATNODSDB(const char* Path)
{
    contained("CHKDB_BATNODSDB: ", [&] { d::chkBatnods(argText(Path)); });
}

void CHKDB_SZLADEF(const char* Path)
{
    contained("CHKDB_SZLADEF: ", [&] { d::chkSzladef(argText(Path)); });
}

void CHKDB_IMPTAB(const char* Path)
{
    contained("CHKDB_IMPTAB: ", [&] { d::chkImptab(argText(Path)); });
}

void CHKDB_SZOLGDB(const char* Path)
{
    contained("CHKDB_SZOLGDB: ", [&] { d::chkSzolg(argText(Path)); });
}

void CHKDB_CSOMDB(const char* Path)
{
    contained("CHKDB_CSOMDB: ", [&] { d::chkCsom(argText(Path)); });
}

void CHKDB_KODOKDB(const char* Path)
{
    contained("CHKDB_KODOKDB: ", [&] { d::chkKodok(argText(Path)); });
}

void CHKDB_HELYNEVDB(const char* Path)
{
    contained("CHKDB_HELYNEVDB: ", [&] { d::chkHelynev(argText(Path)); });
}

void CHKDB_DIJCSOP(const char* Path)
{
    contained("CHKDB_DIJCSOP: ", [&] { d::chkDijcsop(argText(Path)); });
}

void CHKDB_ZONEV(const char* Path)
{
    contained("CHKDB_ZONEV: ", [&] { d::chkZonev(argText(Path)); });
}

void CHKDB_PRIMER(const char* Path)
{
    contained("CHKDB_PRIMER: ", [&] { d::chkPrimer(argText(Path)); });
}

void CHKDB_QXW640(const char* Path)
{
    contained("CHKDB_QXW640: ", [&] { d::chkQxw640(argText(Path)); });
}

void CHKDB_REMLOG(const char* Path)
{
    contained("CHKDB_REMLOG: ", [&] { d::chkRemlog(argText(Path)); });
}

void CHKDB_RECLOG(const char* Path)
{
    contained("CHKDB_RECLOG: ", [&] { d::chkReclog(argText(Path)); });
}

void CHKDB_LETOLTDB(const char* Path)
{
    contained("CHKDB_LETOLTDB: ", [&] { d::chkLetolt(argText(Path)); });
}

bool DELETEINDEXES(const char* Path, const char* TableFile, char* ErrorText, int32_t ErrorTextSize)
{
    // Returns false with the error text when deleteIndexes fails, and true with an empty text when
    // it succeeds.
    return reported([&] { d::deleteIndexes(argText(Path), argText(TableFile)); }, ErrorText, ErrorTextSize);
}

}  // extern "C"
