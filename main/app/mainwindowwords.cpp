/*
 * Gives the main window's word table, which holds one row per caption, hint, label or message.
 * Each row is a key, then the Hungarian, English and Romanian texts. Menu keys are the names the
 * commands use, as "mnuTMobil" passed to entryRight and "mnuHon" to pathAllowed. Hints add ".Hint"
 * to the button's name, and message keys start with "@c" and are read with msg, as "@cSysName",
 * "@cUzName" and "@cBAkFoundinDat" are.
 */
#include "main/app/mainwindowwords.h"

namespace klv {

// The third column repeats English; it is left empty and falls back to it. An item without an
// English text keeps its Hungarian caption in every language.
const WordTable& mainWords()
{
    // The function-local static is built on the first call only and then lives to the end of the
    // program, so every caller gets the same table by reference. An "&" in a caption marks the
    // letter Qt underlines for the keyboard shortcut. A "\n" inside a message breaks it into
    // lines. "@cUgyfImported" starts with a space, so a number put before it stays apart.
    // "@cBadSiteDir" ends with ": " because the site's folder name is appended to it.
    static const WordTable table{
        // Menu
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuCalc", "&Feldolgozás", "P&rocess recent calls", ""},
        {"mnuRecalc", "&Ismételt feldolgozás...", "Process &old calls...", ""},
        {"mnuImp", "Import", "Import", ""},
        {"mnuImpZARK", "ZARK adatbázisból", "From the ZARK database", ""},
        {"mnuTMobil", "T-Mobil listából", "From the T-Mobil list", ""},
        {"mnuPGSM", "Pannon listából", "From the Pannon list", ""},
        {"mnuPrint", "&Nyomtatás...", "&Print...", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuSystem", "&Rendszer", "&System", ""},
        {"mnuWorkPref", "Ü&zemeltetöi adatok...", "&System settings...", ""},
        {"mnuPasswSet", "&Felhasználók...", "&Users...", ""},
        {"mnuLog", "&Napló...", "&System log", ""},
        {"mnuBatchSet", "&Kötegelt feldolgozás...", "&Batch processing...", ""},
        {"mnuArea", "&Körzetek", "&Areas", ""},
        {"mnuInterCity", "Nemzetközi nagyvárosok...", "&World cities...", ""},
        {"mnuTavKod", "&Távhívó kódok...", "&Call codes", ""},
        {"mnuDij", "&Díjtáblák", "&Price tables", ""},
        {"mnuSzolg", "&Szolgáltatók...", "&Service providers...", ""},
        {"mnuHon", "Honosítás...", "&Localization...", ""},
        {"mnuPrimer", "Primer körzetek...", "&Relations...", ""},
        {"mnuDatabase", "&Törzsadatok", "&Database", ""},
        {"mnuSites", "Központok", "&Sites", ""},
        {"mnuSysnew", "Ú&j központ...", "&New site...", ""},
        {"mnuSysmod", "&Központ módosítás...", "&Site settings...", ""},
        {"mnuSysdel", "Központ &törlés...", "&Delete site...", ""},
        {"mnuStruct", "&Szervezeti felépítés...", "Department structure...", ""},
        {"mnuCoGroup", "Fővonal csoportok...", "Co line groups...", ""},
        {"mnuAccount", "&Téma kódok...", "&Accounts...", ""},
        {"mnuHoliday", "Ünnep&napok...", "&Holidays...", ""},
        {"mnuNumbers", "&Hivatalos számok...", "&Official numbers...", ""},
        {"mnuDisCount", "Sávos kedvezmények", "Discounts...", ""},
        {"mnuCallData", "Hívás adatok...", "Call datas...", ""},
        {"mnuMobEszk", "M&obil eszközök", "M&obile devices", ""},
        {"mnuList", "&Listák", "&Reports", ""},
        {"mnuCalendar", "&Listázási időszak...", "Reporting &period...", ""},
        {"mnuOutgo", "&Kimenő lista", "&Outgoing reports", ""},
        {"mnuCoRep", "&Fővonalakra", "&Co lines", ""},
        {"mnuExtRep", "&Mellékekre", "&Extensions", ""},
        {"mnuDeptRep", "&Költséghelyekre", "&Departments", ""},
        {"mnuPINRep", "&PIN kódokra", "&PIN", ""},
        {"mnuAccRep", "&Téma kódokra", "&Account", ""},
        {"mnuFiltRep", "S&zűrt", "&Filtered", ""},
        {"mnuGlobalsrch", "Globális &keresés", "&Global search", ""},
        {"mnuMobLst", "M&obil listák", "M&obile lists", ""},
        {"mnuIncom", "&Bejövő lista", "&Incoming reports", ""},
        {"mnuTotalRep", "&Göngyölt lista", "Summerized reports", ""},
        {"mnuBrowse", "&Tallózás", "&Browse", ""},
        {"mnuLstDel", "Listák &törlés...", "&Delete reports...", ""},
        {"mnuHotel", "&Hotel", "&Hotel", ""},
        {"mnuCharts", "Statisztikák", "&Statistics", ""},
        {"mnuGraph", "Grafikonok", "Charts", ""},
        {"mnuCalled", "&Hivott számok...", "Called &numbers", ""},
        {"mnuHelp", "Súgó", "&Help", ""},
        {"mnuHelpCnt", "Tartalom", "&Index", ""},
        {"mnuAbout", "Névjegy", "&About", ""},
        // Tool buttons (hints) and the controls of the top panel
        {"btnCalc.Hint", "Adatok feldolgozása", "Call data processing", ""},
        {"btnCalendar.Hint", "Listázási időszak beállítása...", "Set time period for reporting", ""},
        {"btnOutGo.Hint", "Kimenő listák készítése", "Outgoing reports", ""},
        {"btnIncom.Hint", "Bejövő listák készítése", "Incoming reports", ""},
        {"btnTotalRep.Hint", "Göngyölt listák", "Accumulated reports", ""},
        {"btnBrowse.Hint", "Tallózás", "Browse detailed reports", ""},
        {"btnPrint.Hint", "Listák nyomtatás", "Report printing", ""},
        {"btnCharts.Hint", "Statisztikák", "Statistics", ""},
        {"btnLstDel.Hint", "Elévült állományok törlése", "Delete reports", ""},
        {"btnCalc", "Feldolgozás", "Process", ""},
        {"btnCalendar", "Időszak", "Period", ""},
        {"btnOutGo", "Kimenő", "Outgoing", ""},
        {"btnIncom", "Bejövő", "Incoming", ""},
        {"btnTotalRep", "Göngyölt", "Accumulated", ""},
        {"btnBrowse", "Tallózás", "Browse", ""},
        {"btnPrint", "Nyomtatás", "Print", ""},
        {"btnCharts", "Statisztikák", "Statistics", ""},
        {"btnLstDel", "Törlés", "Delete", ""},
        {"lblKozpont", "Központ:", "Site:", ""},
        {"chkTrack", "Feldolgozás a &háttérben", "&Process in background", ""},
        {"lblPast", "Elmúlt", "Traffic of past", ""},
        {"lblDays", "nap forgalma.", "days.", ""},
        // Messages
        {"@cLogStartUp", "Program indítás", "Program startup", ""},
        {"@cLogNewSys", "Új központ felvétel", "Creating new site", ""},
        {"@cKozpModos", "Központ módosítása", "Site modified", ""},
        {"@cKozpTorles", "Központ törlése", "Site deleted", ""},
        {"@cUserModLog", "Felhaszn. adat mód.", "Altering user datas", ""},
        {"@cOffiModLog", "Hivatalos számok módosítása", "Altering official numbers table...", ""},
        {"@cDeptModLog", "Költséghelyek módosítása", "Altering Departments table...", ""},
        {"@cStatsEvent", "Grafikon készítés", "Creating graphs", ""},
        {"@cFiltOutLog", "Szűrt listák kimenő hívásokról", "Filtered lists on outgoing calls", ""},
        {"@cFiltInLog", "Bejövö hívások tallózása", "Browse of incoming calls", ""},
        // The Romanian message names the buttons as they read in Romanian.
        {"@cWarnNewSysC", "Új központ létrehozás!", "Warning !!! Creating new site!",
         "Atenție !!! Creare centrală nouă!"},
        {"@cWarnNewSys",
         "Figyelem!!! A program az első indítás alkalmával létrehoz egy központot. Annak beállításához "
         "használja a központ módosítás opciót. Ezt a funkciót csak akkor használja, ha a programmal több "
         "központot kíván kezelni. \nFolytatás [Ok]   Visszalépés [Mégsem]",
         "First starting of the program creates a default system. To change the setting of this, use the "
         "PABX/Modify menu. This function should only be used when more secondary systems must be "
         "created.\nContinue [Ok]   Back [Cancel]",
         "La prima pornire programul creează o centrală. Pentru a o configura folosiți meniul de modificare a "
         "centralei. Folosiți această funcție numai dacă programul trebuie să gestioneze mai multe centrale.\n"
         "Continuare [OK]   Înapoi [Anulare]"},
        {"@cSysName", "Központnév:", "Name of site:", ""},
        {"@cUzName", "Üzemeltető neve:", "User name:", ""},
        {"@cBAkFoundinDat",
         "A program félbeszakadt újraárazásból eredö\nbiztonsági adat állományokat talált és megkezdi\nazok "
         "helyreállítását.",
         "System found backups from canceled recalculations\n and now starts to recall them.", ""},
        {"@cUgyfImp", "Szeretné most importálni az ügyfélszámokat?", "Would you like to import official numbers", ""},
        {"@cUgyfImported", " új szám importálva.", " new numbers imported.", ""},
        {"@cBadSiteDir", "A központ mappája kívül esik az adatbázis mappáján: ",
         "The site's folder lies outside the database folder: ", ""},
    };
    // The reference stays valid for the whole run, because the table is never rebuilt.
    return table;
}

}  // namespace klv
