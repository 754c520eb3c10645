/*
 * Holds the fixed Hungarian and English texts of the pricing library and builds refusal messages.
 * calcWords gives one table, built on first use and kept for the program's life. Its rows name the
 * progress window and its controls, and carry messages that callers look up by key with a language
 * index, as Calcit does with "@cSiteBusy". refusalText joins a table name, a field and a text from
 * the separate refusal word table.
 */
#include "calc/calcwords.h"

#include "platform/rules/refusalwords.h"

namespace klv::calc {

namespace {

// Each row holds a key, the Hungarian text and the English text twice, so the last two places
// always hold the same English text.
WordRow row(const char* key, const char* hu, const char* en) { return WordRow{key, hu, en, en}; }

}  // namespace

// The function-local static is built once, with thread-safe initialization under C++11 rules, and
// the returned reference stays valid until the program ends.
const WordTable& calcWords()
{
    // Keys without a prefix match the control members of TCalcForm, "%Form%" names its window, and
    // keys starting with "@" are messages. The "lblRec", "lblEst" and "lblPast" rows hold starting
    // values that are equal in both languages. The "@...Capc" rows repeat the pricing captions,
    // while "@lblEstCapf" and "@lblPastCapf" give outgoing and incoming call captions. Markers %1
    // to %5 are filled by the callers, so a text and its translation keep the same markers. "&"
    // marks the accelerator letter in Qt texts.
    static const WordTable table{
        row("%Form%", "Árazás", "Pricing"),
        row("lblRecCnt", "Hívások száma:", "Number of calls:"),
        row("lblRec", "0000000", "0000000"),
        row("lblEsTime", "Becsült idő:", "Estimated time:"),
        row("lblEst", "00:00:00", "00:00:00"),
        row("lblPasTime", "Eltelt idő:", "Time ellapsed:"),
        row("lblPast", "00:00:00", "00:00:00"),
        row("chkMonitor", "&Monitor", "&Monitor"),
        row("chkKillDup", "&Duplikációk ellenőrzése", "&Check for duplicates"),
        row("btnCancel", "Mé&gsem", "Ca&ncel"),
        row("@FormCapt", "Árazás", "Pricing"),
        row("@lblEstCapc", "Becsült idő:", "Estimated time:"),
        row("@lblPastCapc", "Eltelt idő:", "Time ellapsed:"),
        row("@lblRecCapc", "Hívások száma:", "Number of calls:"),
        row("@lblEstCapf", "Kimenő hívások:", "Outgoing calls:"),
        row("@lblPastCapf", "Bejövő hívások:", "Incoming calls:"),
        row("@cError", "Adatbázis hiba az árazás közben\nitt:", "An error occured while calculating prices\nat:"),
        row("@cWrongType", "Hibás központtípus beállítás !", "Error in system desctiption !"),
        row("@cWrongValue", "Hiba a hívás értékadatában", "SMDR error in call value field"),
        row("@cNAN", "Nem numerikus érték.", "Not a number."),
        row("@cLongLines", "%1 sor hosszabb %2 bájtnál (az első a(z) %3. sor): nem hívás, nem lett feldolgozva.",
            "%1 lines are longer than %2 bytes (the first is line %3): no call, not filed."),
        row("@cUnpriced", "Az újraárazás %1 hívást nem tudott beárazni: nincs rájuk díjtábla (0 Ft, „?” körzet).",
            "The re-pricing could not price %1 calls: no tariff applies to them (0, area \"?\")."),
        row("@cNoWorkTable", "A munkatábla nem hozható létre: %1", "The work table could not be created: %1"),
        row("@cDoubledCurrent",
            "%1: a(z) \"%2\" kódnak több aktuális változata van (a tábla szabálya nélkül írták be); a hívásai a "
            "tábla sorrendjében első aktuális változatot kapják, amelyet az ablaka is elsőként mutat. A többit "
            "javítsa vagy törölje az ablakában.",
            "%1: the code \"%2\" has more than one current version (written past the table's rule); its calls take "
            "the first current version in table order, the one its window shows first. Correct or delete the others "
            "in its window."),
        row("@cSiteBusy", "A telephely hívásait épp egy másik program árazza; most semmi sem lett feldolgozva.",
            "The calls of this site are being priced by another program; nothing was filed now."),
        row("@cRepricing",
            "A telephely hívásait épp újraszámlázzák; az új hívások az újraszámlázás végéig várnak, most semmi sem "
            "lett feldolgozva.",
            "The calls of this site are being re-priced; the new calls wait until the re-pricing ends, nothing was "
            "filed now."),
        row("@cRepricedMonth", "Újraszámlázás alatt álló hónap:", "Month being re-priced:"),
        row("@cRepricingLockBroken",
            "A telephely újraszámlázási zárolófájlja hibás, így nem dönthető el, fut-e újraszámlázás; az új hívások "
            "a javításáig várnak (a fájl törölhető, a programok újra létrehozzák), most semmi sem lett feldolgozva.",
            "The re-pricing lock file of this site is broken, so whether a re-pricing runs cannot be told; the new "
            "calls wait until it is mended (it may be deleted, the programs make it anew), nothing was filed now."),
        row("@cRefusedInput", "%1: %2, ezért nem lett beolvasva.", "%1: %2, so it was not read."),
        row("@cFiledBefore", "%1: %2 hívása már korábban fel lett dolgozva, ezek most kimaradtak (%3).",
            "%1: %2 of its calls were filed before and were passed over now (%3)."),
        row("@cReadAgainNew",
            "a fájl az elejétől lett beolvasva: nincs feljegyzés arról, meddig lett beolvasva: új fájl, vagy "
            "elveszett a feljegyzése",
            "the file was read from its start: no record of how far it was read: a new file, or its record was "
            "lost"),
        row("@cReadAgainChanged",
            "a fájl az elejétől lett beolvasva: már nem azt tartalmazza, ami beolvasásra került: megrövidült, helyben "
            "újraíródott, vagy másik fájl került a helyére",
            "the file was read from its start: it no longer holds what was read: cut shorter, written anew in place, "
            "or another file took its name"),
        row("@cReadAgainGoesOn",
            "a fájl folytatása annak, ami az elejétől újra lett olvasva: a korábban feldolgozott hívásai itt "
            "folytatódhatnak",
            "the rest of a file read again from its start: its calls filed before may go on in it"),
        row("@cNotFiledPricing",
            "%1 beolvasott hívás nem lett feldolgozva, az árazásuk nem sikerült; %2 a következő beolvasáskor újra "
            "beolvasásra kerül.",
            "%1 calls read were not filed, their pricing failed; %2 is read again at the next import"),
        row("@cFiledAlready", "%1: a hívásai már fel lettek dolgozva, nem lesz újra beolvasva.",
            "%1: its calls were filed already; it is not read again"),
        row("@cTakenBack", "%1: a(z) %2 befejezetlen beolvasásának sorai vissza lettek véve.",
            "%1: the lines of an unfinished reading of %2 were taken back"),
        row("@cNoBufferHeader", "nincs kiolvasási fejléc", "no read-out header"),
        row("@cBytesAfterRecord", "%1 bájt az utolsó teljes rekord után", "%1 bytes after the last whole record"),
        row("@cSetAsideAs", "%1: %2; félretéve ezen a néven: %3", "%1: %2; kept as %3"),
        row("@cHeldForWriting", "%1: a(z) %2 folyamat írásra nyitva tartja, így a(z) %3 addig vár.",
            "%1: process %2 holds it open for writing, so %3 waits until then."),
        row("@cKeptHere", "a fájl itt maradt meg helyette: %1", "the file was kept here instead: %1"),
        row("@cCutWhileRead", "%1: a fájl megrövidült olvasás közben; %2 bájtig lett beolvasva.",
            "%1: cut shorter while it was read; read up to %2 bytes."),
        row("@cFreePagesBack", "%1: %2 MB szabad lap visszaadva a lemeznek.", "%1: %2 MB of free pages given back."),
        row("@cFreePagesStay", "%1: %2 MB szabad lap egyelőre megmarad: %3",
            "%1: %2 MB of free pages stay for now: %3"),
        row("@cKeylessRow", "kód nélküli sor törölve", "row without a code deleted"),
        row("@cCutValue", "%1 \"%2\" hosszabb %3 karakternél, a tárolt érték: \"%4\"; %5",
            "%1 \"%2\" is longer than %3 characters and kept as \"%4\": %5"),
        row("@cCutExt", "Mellékszám", "Extension"),
        row("@cCutPin", "PIN-kód", "PIN code"),
        row("@cCutAcc", "Témakód", "Account code"),
        row("@cCutCentre", "Költséghely", "Cost centre"),
        row("@cCutName", "Név", "Name"),
        row("@cCallOf", "hívás: %1, mellék %2, hívott szám %3", "call of %1, extension %2, to %3"),
        row("@cIncomingCallOf", "bejövő hívás: %1, mellék %2, hívó %3", "incoming call of %1, extension %2, from %3"),
        row("@cBackedUpMonth",
            "Újraszámlázási biztonsági másolattal őrzött hónap:", "Month kept in a re-pricing's backup:"),
        row("@cBackupsGone",
            "Az újraszámlázás biztonsági másolatait közben egy másik program visszaállította, a havi táblák olyanok, "
            "mint előtte: az újraszámlázott hívások nem lettek feldolgozva.",
            "Another program put the re-pricing's backups back meanwhile, the monthly tables are as before it: the "
            "re-priced calls were not filed."),
    };
    // Returns a reference to the static table, not a copy, so lookups never rebuild it.
    return table;
}

// For example, table "calls" with field "Ext" gives "calls Ext: " followed by the key's text and
// the detail; an empty field gives "calls: ". The detail is appended with no separator, so it must
// bring its own.
std::string refusalText(std::string_view table, const Refused& refused, int lang)
{
    // Built once from withRefusalWords, apart from calcWords, so refusal keys are looked up in
    // that table and not in calcWords.
    static const WordTable words = withRefusalWords();
    // The language index goes to textOrKey unchanged; the field and its blank appear only when the
    // refusal names a field.
    return std::string(table) + (refused.field().empty() ? "" : " " + refused.field()) + ": "
        + words.textOrKey(refused.key(), lang) + refused.detail();
}

}  // namespace klv::calc
