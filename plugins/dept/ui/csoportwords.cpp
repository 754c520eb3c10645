/*
 * Holds the texts of the department window, one row per key with its Hungarian, English and
 * Romanian text in that order, and splits a multi-line entry into its lines. The keys are widget
 * names, widget names with ".Hint", "%Form%" and "@c" keys that the window's code looks up itself.
 * csoportWords builds the table once and hands out the same object on every call. wordLines reads
 * one entry in one language through WordTable::text and cuts it at each newline, the form in which
 * list captions, pay modes and view names are kept.
 */
#include "plugins/dept/ui/csoportwords.h"

namespace klv::dept {

// Every caller gets the same const table object, so its rows never change after it is built.
const WordTable& csoportWords()
{
    // A function-local static is built on the first call only, and the language makes that
    // initialization thread-safe. Entries with %1, %2 and %3 carry numbered places for values. The
    // two filter entries use Qt's file-dialog syntax: descriptions separated by ";;", with the
    // patterns in the last parentheses.
    static const WordTable table{
        {"%Form%", "Költséghelyek", "Departments", "Departamente"},
        {"mnuFile", "&Fájl", "&File", "&File"},
        {"mnuImp", "&Import <-TXT", "&Import <-TXT", "&Import <-TXT"},
        {"mnuImp.Hint", "Költséghely adatok importálása szövegfájlból", "Import from text file",
         "Import din text file"},
        {"mnuExp", "&Export ->TXT", "&Export ->TXT", "&Export ->TXT"},
        {"mnuExp.Hint", "Költséghely adatok exportálása szövegfájlba", "Export to text file", "exprot din text file"},
        {"mnuUpdate", "Érvényesítés", "Update", "Update"},
        {"mnuPrint", "&Nyomtatás", "&Print", "& tipareste"},
        {"mnuExit", "&Kilépés", "&Exit", "&Iesire"},
        {"mnuEdit", "&Szerkeszt", "&Edit", "&Redactare"},
        {"mnuNew", "Új...", "&New...", "&Nou"},
        {"mnuProp", "&Tulajdonságok...", "&Properties...", "&Proprietati"},
        {"mnuSelAll", "&Mind kijelöl", "&Select All", "&Selacteaza tot"},
        {"mnuDel", "Törlés", "&Delete", "&Stergere"},
        {"mnuView", "&Nézet", "&View", "&Vedere"},
        {"mnuExt", "&Mellékek", "&Extensions", "&Interioare"},
        {"mnuPin", "&Pinkódok", "&Personal codes", "Coduri personale"},
        {"mnuCo", "&Fővonalak", "&Colines", "&Trunchiuri"},
        {"mnuBig", "&Nagy ikonok", "&Icons", "&Icoana"},
        {"mnuSmall", "&Kis Ikonok", "&Small icons", "&Icoane mici"},
        {"mnuList", "&Lista", "&List", "&Lista"},
        {"mnuDet", "&Részletes", "&Detail", "&Detaliat"},
        {"ptmNew", "&Uj...", "&New...", "&Nou"},
        {"ptmProp", "&Tulajdonságok...", "&Properties...", "&Proprietati"},
        {"ptmDel", "Törlés", "&Delete", "&Stergere"},
        {"btnExt.Hint", "Mellékek", "Extensions", "Interior"},
        {"btnPin.Hint", "Személyi kódok", "Personal codes", "Coduri personale"},
        {"btnCO.Hint", "Fővonalak", "CO lines", "Trunchiuri"},
        {"btnFind.Hint", "Egység keresése", "Find unit", "Cautare unitate"},
        {"btnUsed.Hint", "Egységet tartalmazó ágak kibontása", "Show not empty trees", "Arata "},
        {"btnExpand.Hint", "Minden ág kibont", "Expand all", "Expand all"},
        {"btnCollaps.Hint", "Ágak bezárása", "Collapse all", "Collapse all"},
        {"btnUpdate.Hint", "Beállítások érvényesítése a hívásadatokon", "Update settings on call data",
         "Update settings on call data"},
        {"lblView", "Nézet:", "View:", "Vedere"},
        {"cbView", "Nagy Ikonok\nKis Ikonok\nLista\nRészletes", "Icons\nSmall icons\nList\nDetail",
         "Icoana\nIcoane mici\nLista\nDetaliat"},
        {"lblSearch", "&Keresés:", "&Find:", "&Find:"},
        {"lblGroup", "Költséghelyek / Csoportok", "Departments / Groups", "Departamente/Grupuri"},
        {"lblUnit", "Egységek", "Units", "Unitati"},
        {"ImportDialog", "Importálás szövegfájlból", "Import from text file", "Import from text file"},
        {"ExportDialog", "Exportálás szövegfájlba", "Export to text file", "Export to text file"},
        {"@cFormCapt", "Költséghelyek / ", "Departments / ", "Departamente / "},
        {"@cCaptExt", "Mellékek", "Extensions", "Interior"},
        {"@cCaptPin", "Személyi kódok", "Personal codes", "Coduri personale"},
        {"@cCaptCo", "Fővonalak", "CO lines", "Trunchiuri"},
        {"@cExpKtgh", "Költséghelyek", "Departments", "Departamente"},
        {"@cExtField", "Mellék\nNév\nDíjszorzó\nCím\nFizetési mód\nElőfizetés",
         "Extension\nName\nPrice mult.\nAddress\nPay mode\nSubscription", ""},
        {"@cPinField", "Kód\nNév\nTörzsszám\nDíjszorzó\nCím\nFiz.mód", "Code\nName\nID\nPrice mult.\nAddress\nPay mode",
         ""},
        {"@cCoField", "Port\nHívószám\nMód\nMin.idő\nIdő levonás\nMax.idő\nElőfizetés",
         "Port\nPhone number\nMode\nMin.duration\nDur. discount\nMax.duration\nSubscription", ""},
        {"@cFizmod", "Készpénz\nÁtutalás\nCsekk", "Cash\nTransfer\nCheck", "Numerar\nTransfer\nFila cec"},
        {"@cUzmod", "Becsült\nMért", "Calc'd\nReceived", ""},
        {"@cDelConf", "Törli a kijelölt egység(ek)et ?", "Delete selected item(s) ?", "Stergeti unitatile marcate?"},
        {"@cDelCapt", "Törlés", "Deleting", "Srergere"},
        {"@cUnitsGone",
         "Ezek az egységek közben nem úgy állnak a táblában, ahogy a lista mutatta (egy másik program törölte vagy "
         "megváltoztatta őket), ezért nem törlődtek: ",
         "These units no longer stand in the table as the list showed them (another program deleted or changed "
         "them), so they were not deleted: ",
         "Aceste unitati nu mai sunt in tabel asa cum le arata lista (un alt program le-a sters sau modificat), "
         "deci nu au fost sterse: "},
        {"@cNincsUres", "Hiányzik az alapértelmezett költséghely (Nem besorolt).\nLétrehozom...",
         "Missing default department... \nCreating...", "Lipseste departamentul\nCreez"},
        {"@cImpDialCapt", "Importálás szövegfájlból", "Import from text file", "Import from text file"},
        {"@cExpDialCapt", "Exportálás szövegfájlba", "Export to text file", "Export to text file"},
        {"@cImpFileFieldSeparator", "Import fájl mező elválasztó karakter", "Field separator in Import file",
         "Separator de cimp in import"},
        {"@cFieldSeparator", "Mező elválasztó (Tabulátorhoz írja be\nhogy \"tab\" aposztrof nélkül):",
         "Field separator (Write /tab/ for using Tabulator\nwithout thy sleshes):",
         "Separator de cimp (Scrieti la Tab\\ \"tab\" fara apostrof)"},
        {"@cCopyError", "Másolási hiba !", "Copy error !", "Eroare de copiere"},
        {"@cImpNoCopy",
         "Az importálás %1 sort törölne a táblából, de a tábláról nem készült másolat: a tábla változatlan maradt.",
         "The import would remove %1 rows of the table, but no copy of the table could be made: the table is "
         "unchanged.",
         "Importul ar șterge %1 rânduri din tabel, dar nu s-a putut face o copie a tabelului: tabelul a rămas "
         "neschimbat."},
        {"@cImpFileNotCompat", "Import fájl nem kompatibilis !", "Import file not compatible !",
         "File-ul importat nu e compatibil"},
        {"@cAdatImportHiba", "Adat importálási hiba:", "Error while importing data:", "Eroare import date"},
        {"@cMezo", "Mező: ", "Field: ", "Cimp: "},
        {"@cErtek", "Érték: ", "Value: ", "Valoare: "},
        {"@cSor", "Sor: ", "Line: ", "Linia: "},
        {"@cCodeExists", "Ez a kód már szerepel", "This code is listed already", "Acest cod există deja"},
        {"@cCodeEmpty", "Üres kód !", "Empty code !", "Cod gol !"},
        {"@cCodeBlanks", "A kód elején vagy végén szóköz áll", "The code begins or ends with a blank",
         "Codul incepe sau se termina cu un spatiu"},
        {"@cCodeControl", "A kód vezérlőkaraktert, láthatatlan karaktert vagy különleges szóközt tartalmaz",
         "The code holds a control character, an invisible character or a special space",
         "Codul contine un caracter de control, un caracter invizibil sau un spatiu special"},
        {"@cNameControl", "A név vezérlőkaraktert, láthatatlan karaktert vagy sortörést tartalmaz",
         "The name holds a control character, an invisible character or a line break",
         "Numele contine un caracter de control, un caracter invizibil sau o intrerupere de rand"},
        {"@cCodeCompat",
         "A kód egy másik karakter változatát tartalmazza (széles számjegyet, ligatúrát, felső indexet ...); írja "
         "be az alapkarakterrel",
         "The code holds a variant of another character (a fullwidth digit, a ligature, a superscript ...); type "
         "it with the plain character",
         "Codul contine o varianta a altui caracter (cifra lata, ligatura, exponent ...); scrieti-l cu caracterul "
         "simplu"},
        {"@cCodeScripts", "A kód latin, görög vagy cirill betűket vegyesen tartalmaz",
         "The code mixes Latin, Greek or Cyrillic letters", "Codul amesteca litere latine, grecesti sau chirilice"},
        {"@cValidDate", "A változat utolsó napja nem ÉÉÉÉ-HH-NN alakú dátum",
         "The last day of the version is no date of the form YYYY-MM-DD",
         "Ultima zi a versiunii nu este o data de forma AAAA-LL-ZZ"},
        {"@cImpUnitsCount", "%1 új sor, %2 már megvolt, %3 sor elutasítva",
         "%1 new rows, %2 there already, %3 lines refused", "%1 randuri noi, %2 existau deja, %3 randuri refuzate"},
        {"@cImpRowsRemoved", "%1 korábbi sor nincs a fájlban, ezek törlődtek a táblából; a tábla korábbi sorai: %2",
         "%1 earlier rows are not in the file and were removed from the table; its earlier rows: %2",
         "%1 randuri anterioare lipsesc din fisier si au fost sterse; randurile anterioare: %2"},
        {"@cImpBackupKept", "Az előző import előtti sorok (%1) megmaradtak, új nevük: %2",
         "The rows from before the previous import (%1) were kept under the name %2",
         "Randurile dinaintea importului anterior (%1) au fost pastrate sub numele %2"},
        {"@cImpValueRefused",
         "A mező nem fogadja el ezt az értéket. OK: a sor kimarad, az import folytatódik; Mégsem: az import leáll, "
         "a tábla a régi marad.",
         "The field does not take this value. OK: the row is left out and the import goes on; Cancel: the import "
         "stops and the table stays as it was.",
         "Cimpul nu accepta aceasta valoare. OK: randul este omis, importul continua; Renunta: importul se opreste, "
         "tabelul ramane neschimbat."},
        {"@cImpChanged",
         "Amíg a kérdések vártak, egy másik program megváltoztatta a táblát (%1). Az importálás nem írt semmit: a "
         "tábla úgy maradt, ahogy a másik program hagyta. Indítsa újra az importálást.",
         "Another program changed the table (%1) while the questions waited. The import wrote nothing: the table "
         "is as the other program left it. Start the import again.",
         "Un alt program a modificat tabelul (%1) in timp ce intrebarile asteptau. Importul nu a scris nimic: "
         "tabelul este asa cum l-a lasat celalalt program. Porniti importul din nou."},
        {"@cImpRowsGone",
         "%1 korábbi sor nem maradt a táblában: nincs a fájlban, vagy a fájlbeli sorát a tábla nem fogadta el; a "
         "tábla korábbi sorai: %2",
         "%1 earlier rows are no longer in the table: the file does not hold them, or the table refused their "
         "line of the file; its earlier rows: %2",
         "%1 randuri anterioare nu mai sunt in tabel: lipsesc din fisier sau tabelul a refuzat randul lor din "
         "fisier; randurile anterioare: %2"},
        {"@cImpRowRefused",
         "A tábla nem fogadja el ezt a sort. OK: a sor kimarad, az import folytatódik; Mégsem: az import leáll, a "
         "tábla a régi marad.",
         "The table does not take this row. OK: the row is left out and the import goes on; Cancel: the import "
         "stops and the table stays as it was.",
         "Tabelul nu accepta acest rand. OK: randul este omis, importul continua; Renunta: importul se opreste, "
         "tabelul ramane neschimbat."},
        {"@cNameEmpty", "Üres név !", "Empty name !", "Nume gol !"},
        {"@cNameExists", "Ez a név már szerepel", "This name is listed already", "Acest nume există deja"},
        {"@cTooLong", "Hosszabb, mint a mező szélessége (%1 karakter)", "Longer than the field's width (%1 characters)",
         "Mai lung decat latimea cimpului (%1 caractere)"},
        {"@cImpRowsDropped",
         " sort nem vett fel a tábla:", " rows were refused by the table:", " randuri refuzate de tabel:"},
        {"@cImpRowsSkipped", " sor kimaradt, mert egy értékét nem fogadta el a mezője.",
         " rows were left out because a field refused a value of theirs.",
         " randuri omise: o valoare a fost refuzata de cimp."},
        {"@cModDeptLog", "Költséghelyek módosítása...", "Modification of departments", "Modificare departament"},
        {"@cDefDept", "Nem besorolt", "Not assigned", "Nu este asignat"},
        {"@cSelected", " kijelölve.", " selected.", " selected."},
        {"@cPrinterTitle1", "Egységek", "Units", "Unitati"},
        {"@cImpFilter", "Szöveg fájl ( *.txt ; *.csv ) (*.csv *.txt);;Minden fájl ( *.* ) (*)",
         "Text file ( *.txt ; *.csv ) (*.csv *.txt);;All files ( *.* ) (*)", ""},
        {"@cExpFilter", "Szöveg fájl (*.txt);;Minden fájl (*)",
         "Text file (*.txt , *.csv) (*.txt *.csv);;All files (*)", ""},
    };
    // Returns a reference to the static, so a caller can hold it instead of a copy for as long as
    // the library stays loaded.
    return table;
}

// Returns the entry's text in language lang cut at each newline. For example "@cFizmod" in
// English, "Cash\nTransfer\nCheck", gives the three lines Cash, Transfer and Check, in that order.
std::vector<std::string> wordLines(const WordTable& table, std::string_view key, int lang)
{
    std::vector<std::string> lines;
    // The text is copied once into a local string, and every line below is taken from it by
    // substr.
    const std::string text = table.text(key, lang);
    size_t start = 0;
    // The loop adds at least one line. Text without a newline gives a single line holding all of
    // it, and a trailing newline gives a last empty line.
    while (true) {
        const size_t nl = text.find('\n', start);
        // Each line runs from start for nl - start characters; for the last line npos takes the
        // rest. So "Cash\nTransfer" yields "Cash" with nl 4, then "Transfer" from start 5.
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos)
            break;
        // Skips past the newline, so no line holds a newline character, and two newlines in a row
        // give an empty line between them.
        start = nl + 1;
    }
    return lines;
}

}  // namespace klv::dept
