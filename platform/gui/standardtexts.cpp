/*
 * Answers the texts of Qt's own dialogs and buttons in the current language from two sources: Qt's
 * system translation files for Hungarian and English, and the kTexts table of Hungarian and
 * Romanian words keyed by Qt's context and source strings. standardText is the single lookup. It
 * first takes a table row flagged as ours, then asks the loaded Qt file, then falls back to the
 * table again, so a table word beats Qt's file only when flagged. StandardTexts wraps standardText
 * in a QTranslator. installStandardTexts loads the Qt files and puts that one static translator
 * into the application, removeStandardTexts takes it out again, and gInstalled records which of
 * the two happened last.
 */
#include "platform/gui/standardtexts.h"

#include "platform/words/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace klv {

namespace {

// One row of kTexts. There is no English column: ownText answers English with a null string, so Qt
// falls back to the source.
struct Text {
    // Matched byte for byte by findText, so it must equal the context Qt passes to translate, such
    // as QFileDialog or QPlatformTheme.
    const char* context;
    // Also matched byte for byte, including '&' mnemonics, '\n' breaks, '...' and '%1'
    // placeholders. That is why 'All Files (*)' and 'All files (*)' need two separate rows.
    const char* source;
    const char* hungarian;  // what Qt's own Hungarian file says, for a system without it
    const char* romanian;   // Qt has no Romanian file
    // standardText checks this flag before asking the Qt file. With it set, any non-English
    // language takes this row's word even when Qt's file has one: Cancel in a Hungarian run
    // returns the table's word without consulting qtbase_hu.
    bool ours = false;      // the system's own word, ahead of Qt's file: its messages name the button
};

// The sources as Qt 6 writes them; the English text is the source itself.
constexpr Text kTexts[] = {
    // Buttons of message boxes, input boxes and button rows.
    {"QPlatformTheme", "OK", "OK", "OK"},
    {"QPlatformTheme", "Save", "Mentés", "Salvare"},
    {"QPlatformTheme", "Save All", "Összes mentése", "Salvare toate"},
    {"QPlatformTheme", "Open", "Megnyitás", "Deschidere"},
    {"QPlatformTheme", "&Yes", "&Igen", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Igen, &mindre", "Da la &toate"},
    {"QPlatformTheme", "&No", "&Nem", "&Nu"},
    {"QPlatformTheme", "N&o to All", "Nem, min&dre", "N&u la toate"},
    {"QPlatformTheme", "Abort", "Megszakítás", "Abandon"},
    {"QPlatformTheme", "Retry", "Újra", "Reîncercare"},
    {"QPlatformTheme", "Ignore", "Mellőzés", "Ignorare"},
    {"QPlatformTheme", "Close", "Bezárás", "Închidere"},
    {"QPlatformTheme", "Cancel", "Mégsem", "Anulare", true},
    {"QPlatformTheme", "Discard", "Eldobás", "Renunțare"},
    {"QPlatformTheme", "Help", "Súgó", "Ajutor"},
    {"QPlatformTheme", "Apply", "Alkalmaz", "Aplicare"},
    {"QPlatformTheme", "Reset", "Visszaállítás", "Resetare"},
    {"QPlatformTheme", "Restore Defaults", "Alapértelmezések visszaállítása", "Valori implicite"},
    {"QDialogButtonBox", "OK", "OK", "OK"},
    {"QMessageBox", "OK", "OK", "OK"},
    {"QMessageBox", "Help", "Súgó", "Ajutor"},
    {"QMessageBox", "Show Details...", "Részletek megjelenítése…", "Afișare detalii..."},
    {"QMessageBox", "Hide Details...", "Részletek elrejtése…", "Ascundere detalii..."},
    {"QProgressDialog", "Cancel", "Mégsem", "Anulare", true},
    {"QInputDialog", "Enter a value:", "Írjon be egy értéket:", "Introduceți o valoare:"},

    // The file dialog.
    {"QFileDialog", "Look in:", "Keresés itt:", "Caută în:"},
    {"QFileDialog", "File &name:", "Fájl &neve:", "&Nume fișier:"},
    {"QFileDialog", "Files of type:", "Fájlok típusa:", "Fișiere de tipul:"},
    {"QFileDialog", "Directory:", "Könyvtár:", "Dosar:"},
    {"QFileDialog", "&Open", "&Megnyitás", "&Deschidere"},
    {"QFileDialog", "&Save", "Menté&s", "&Salvare"},
    {"QFileDialog", "&Choose", "&Kiválasztás", "&Alegere"},
    {"QFileDialog", "Cancel", "Mégsem", "Anulare", true},
    {"QFileDialog", "Open", "Megnyitás", "Deschidere"},
    {"QFileDialog", "Save As", "Mentés másként", "Salvare ca"},
    {"QFileDialog", "Find Directory", "Könyvtár keresése", "Căutare dosar"},
    {"QFileDialog", "All Files (*)", "Minden fájl (*)", "Toate fișierele (*)"},
    {"QFileDialog", "All files (*)", "Minden fájl (*)", "Toate fișierele (*)"},
    {"QFileDialog", "Directories", "Könyvtárak", "Dosare"},
    {"QFileDialog", "Back", "Vissza", "Înapoi"},
    {"QFileDialog", "Forward", "Előre", "Înainte"},
    {"QFileDialog", "Parent Directory", "Szülőkönyvtár", "Dosarul părinte"},
    {"QFileDialog", "Create New Folder", "Új mappa létrehozása", "Creare dosar nou"},
    {"QFileDialog", "Create a New Folder", "Egy új mappa létrehozása", "Creare dosar nou"},
    {"QFileDialog", "List View", "Listanézet", "Listă"},
    {"QFileDialog", "Detail View", "Részletes nézet", "Detalii"},
    {"QFileDialog", "Go back", "Ugrás vissza", "Înapoi"},
    {"QFileDialog", "Go forward", "Ugrás előre", "Înainte"},
    {"QFileDialog", "Go to the parent directory", "Ugrás a szülőkönyvtárba", "La dosarul părinte"},
    {"QFileDialog", "Change to list view mode", "Váltás listanézet módra", "Vizualizare ca listă"},
    {"QFileDialog", "Change to detail view mode", "Váltás részletes nézet módra", "Vizualizare cu detalii"},
    {"QFileDialog", "Recent Places", "Legutóbbi helyek", "Locuri recente"},
    {"QFileDialog", "Sidebar", "Oldalsáv", "Bară laterală"},
    {"QFileDialog", "&Rename", "Át&nevezés", "&Redenumire"},
    {"QFileDialog", "&Delete", "&Törlés", "Ș&tergere"},
    {"QFileDialog", "Show &hidden files", "&Rejtett fájlok megjelenítése", "Afișare fișiere &ascunse"},
    {"QFileDialog", "&New Folder", "Ú&j mappa", "Dosar &nou"},
    {"QFileDialog", "New Folder", "Új mappa", "Dosar nou"},
    {"QFileDialog", "Folder", "Mappa", "Dosar"},
    {"QFileDialog", "File Folder", "Fájlmappa", "Dosar de fișiere"},
    {"QFileDialog", "File", "Fájl", "Fișier"},
    {"QFileDialog", "%1 File", "%1 fájl", "Fișier %1"},
    {"QFileDialog", "Drive", "Meghajtó", "Unitate"},
    {"QFileDialog", "Unknown", "Ismeretlen", "Necunoscut"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 már létezik.\nSzeretné lecserélni?",
     "%1 există deja.\nDoriți să îl înlocuiți?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nA fájl nem található.\nEllenőrizze, hogy jól adta-e meg a fájl nevét.",
     "%1\nFișierul nu a fost găsit.\nVerificați dacă numele fișierului este corect."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nA könyvtár nem található.\nEllenőrizze, hogy jól adta-e meg a könyvtár nevét.",
     "%1\nDosarul nu a fost găsit.\nVerificați dacă numele dosarului este corect."},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Biztosan törölni szeretné: „%1”?",
     "Sigur doriți să ștergeți „%1”?"},
    {"QFileDialog", "Could not delete directory.", "Nem sikerült törölni a könyvtárat.",
     "Dosarul nu a putut fi șters."},
    // The file list's type column; Qt's Hungarian file has these under the file dialog only.
    {"QAbstractFileIconProvider", "Folder", "Mappa", "Dosar"},
    {"QAbstractFileIconProvider", "Drive", "Meghajtó", "Unitate"},
    {"QAbstractFileIconProvider", "File", "Fájl", "Fișier"},
    {"QAbstractFileIconProvider", "%1 File", "%1 fájl", "Fișier %1"},
    {"QAbstractFileIconProvider", "Unknown", "Ismeretlen", "Necunoscut"},
    {"QFileSystemModel", "Name", "Név", "Nume"},
    {"QFileSystemModel", "Size", "Méret", "Dimensiune"},
    {"QFileSystemModel", "Type", "Típus", "Tip"},
    {"QFileSystemModel", "Kind", "Fajta", "Fel"},
    {"QFileSystemModel", "Date Modified", "Módosítás dátuma", "Data modificării"},
    {"QFileSystemModel", "Computer", "Számítógép", "Calculator"},
    {"QFileSystemModel", "My Computer", "Saját számítógép", "Calculatorul meu"},
    {"QFileSystemModel", "%1 bytes", "%1 bájt", "%1 octeți"},
    {"QFileSystemModel", "Invalid filename", "Érvénytelen fájlnév", "Nume de fișier nevalid"},

    // The print preview and the print dialog.
    {"QPrintPreviewDialog", "Print Preview", "Nyomtatási kép", "Previzualizare imprimare"},
    {"QPrintPreviewDialog", "Print", "Nyomtatás", "Imprimare"},
    {"QPrintPreviewDialog", "Page Setup", "Oldalbeállítás", "Configurare pagină"},
    {"QPrintPreviewDialog", "Page setup", "Oldalbeállítás", "Configurare pagină"},
    {"QPrintPreviewDialog", "Fit width", "Szélesség igazítása", "Potrivire la lățime"},
    {"QPrintPreviewDialog", "Fit page", "Oldal igazítása", "Potrivire la pagină"},
    {"QPrintPreviewDialog", "Zoom in", "Nagyítás", "Mărire"},
    {"QPrintPreviewDialog", "Zoom out", "Kicsinyítés", "Micșorare"},
    {"QPrintPreviewDialog", "Portrait", "Álló", "Portret"},
    {"QPrintPreviewDialog", "Landscape", "Fekvő", "Peisaj"},
    {"QPrintPreviewDialog", "First page", "Első oldal", "Prima pagină"},
    {"QPrintPreviewDialog", "Previous page", "Előző oldal", "Pagina anterioară"},
    {"QPrintPreviewDialog", "Next page", "Következő oldal", "Pagina următoare"},
    {"QPrintPreviewDialog", "Last page", "Utolsó oldal", "Ultima pagină"},
    {"QPrintPreviewDialog", "Show single page", "Egy oldalas megjelenítés", "O singură pagină"},
    {"QPrintPreviewDialog", "Show facing pages", "Kétoldalas megjelenítés", "Pagini alăturate"},
    {"QPrintPreviewDialog", "Show overview of all pages", "Az összes oldal áttekintőjének megjelenítése",
     "Toate paginile"},
    {"QPrintPreviewDialog", "Export to PDF", "Exportálás PDF-be", "Export în PDF"},
    {"QPrintPreviewDialog", "%1%", "%1%", "%1%"},
    {"QPrintDialog", "Print", "Nyomtatás", "Imprimare"},
    {"QPrintDialog", "&Print", "&Nyomtatás", "&Imprimare"},
    {"QPrintDialog", "&Options >>", "&Beállítások >>", "&Opțiuni >>"},
    {"QPrintDialog", "&Options <<", "&Beállítások <<", "&Opțiuni <<"},
    {"QPrintDialog", "All Pages", "Összes oldal", "Toate paginile"},
    {"QPrintDialog", "Odd Pages", "Páratlan oldalak", "Pagini impare"},
    {"QPrintDialog", "Even Pages", "Páros oldalak", "Pagini pare"},
    {"QPrintDialog", "Automatic", "Automatikus", "Automat"},
    {"QPrintDialog", "Local file", "Helyi fájl", "Fișier local"},
    {"QPrintDialog", "Write PDF file", "PDF-fájl írása", "Scriere fișier PDF"},
    {"QPrintDialog", "Print to File (PDF)", "Nyomtatás fájlba (PDF)", "Imprimare în fișier (PDF)"},
    {"QPrintDialog", "Print To File ...", "Nyomtatás fájlba…", "Imprimare în fișier..."},
    {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?", "A(z) %1 már létezik.\nSzeretné felülírni?",
     "%1 există deja.\nDoriți să îl suprascrieți?"},
    {"QPrintDialog", "%1 is a directory.\nPlease choose a different file name.",
     "A(z) %1 egy könyvtár.\nVálasszon egy másik fájlnevet.", "%1 este un dosar.\nAlegeți alt nume de fișier."},
    {"QPrintDialog", "File %1 is not writable.\nPlease choose a different file name.",
     "A(z) %1 fájl nem írható.\nVálasszon egy másik fájlnevet.",
     "Fișierul %1 nu poate fi scris.\nAlegeți alt nume de fișier."},
    {"QPrintDialog", "The 'From' value cannot be greater than the 'To' value.",
     "Az „Ettől” értéke nem lehet nagyobb mint az „Eddig” értéke.",
     "Valoarea „De la” nu poate fi mai mare decât valoarea „Până la”."},
    {"QPrintDialog",
     "Options 'Pages Per Sheet' and 'Page Set' cannot be used together.\nPlease turn one of those options off.",
     "Az „Oldalak laponként” és az „Oldalkészlet” beállítások nem használhatók együtt.\nKapcsoljon ki ezen "
     "beállítások közül egyet.",
     "Opțiunile „Pagini pe foaie” și „Set de pagini” nu pot fi folosite împreună.\nDezactivați una dintre ele."},
    {"QPrintDialog", "Invalid Pages Definition", "Hibás oldalmegadás", "Definiție de pagini nevalidă"},
    {"QPrintDialog",
     "%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, '-' to define ranges and "
     "make sure ranges do not intersect with each other.",
     "A(z) „%1” nem a helyes alakú. Az oldalakat és a tartományokat „,” válassza el, a tartományt „-” adja meg, és "
     "a tartományok ne fedjék egymást.",
     "„%1” nu respectă sintaxa corectă. Folosiți „,” pentru a separa intervalele și paginile, „-” pentru a defini "
     "un interval și asigurați-vă că intervalele nu se suprapun."},
    {"QPrintDialog", "Duplex Settings Conflicts", "Ütköző kétoldalas beállítások", "Conflicte în setările față-verso"},
    {"QPrintDialog", "There are conflicts in duplex settings. Do you want to fix them?",
     "A kétoldalas nyomtatás beállításai ütköznek. Szeretné javítani őket?",
     "Setările față-verso sunt în conflict. Doriți să le corectați?"},
    {"QPrintDialog", "1 (1x1)", "1 (1x1)", "1 (1x1)"},
    {"QPrintDialog", "2 (2x1)", "2 (2x1)", "2 (2x1)"},
    {"QPrintDialog", "4 (2x2)", "4 (2x2)", "4 (2x2)"},
    {"QPrintDialog", "6 (2x3)", "6 (2x3)", "6 (2x3)"},
    {"QPrintDialog", "9 (3x3)", "9 (3x3)", "9 (3x3)"},
    {"QPrintDialog", "16 (4x4)", "16 (4x4)", "16 (4x4)"},
    {"QPrintDialog", "Left to Right, Top to Bottom", "Balról jobbra, fentről lefelé",
     "De la stânga la dreapta, de sus în jos"},
    {"QPrintDialog", "Left to Right, Bottom to Top", "Balról jobbra, lentről felfelé",
     "De la stânga la dreapta, de jos în sus"},
    // Qt's Hungarian file gives this order the words of the first one, so the two read alike.
    {"QPrintDialog", "Right to Left, Top to Bottom", "Jobbról balra, fentről lefelé",
     "De la dreapta la stânga, de sus în jos", true},
    {"QPrintDialog", "Right to Left, Bottom to Top", "Jobbról balra, lentről felfelé",
     "De la dreapta la stânga, de jos în sus"},
    {"QPrintDialog", "Top to Bottom, Left to Right", "Fentről lefelé, balról jobbra",
     "De sus în jos, de la stânga la dreapta"},
    {"QPrintDialog", "Top to Bottom, Right to Left", "Fentről lefelé, jobbról balra",
     "De sus în jos, de la dreapta la stânga"},
    {"QPrintDialog", "Bottom to Top, Left to Right", "Lentről felfelé, balról jobbra",
     "De jos în sus, de la stânga la dreapta"},
    {"QPrintDialog", "Bottom to Top, Right to Left", "Lentről felfelé, jobbról balra",
     "De jos în sus, de la dreapta la stânga"},
    {"QPrintWidget", "Form", "Űrlap", "Formular"},
    {"QPrintWidget", "Printer", "Nyomtató", "Imprimantă"},
    {"QPrintWidget", "&Name:", "&Név:", "&Nume:"},
    {"QPrintWidget", "P&roperties", "&Tulajdonságok", "P&roprietăți"},
    {"QPrintWidget", "Location:", "Hely:", "Locație:"},
    {"QPrintWidget", "Preview", "Előnézet", "Previzualizare"},
    {"QPrintWidget", "Type:", "Típus:", "Tip:"},
    {"QPrintWidget", "Output &file:", "Kimeneti &fájl:", "&Fișier de ieșire:"},
    {"QPrintWidget", "...", "…", "…"},
    // The copies and options tabs as Qt 6.4 writes them (its Hungarian file still holds the
    // words of older versions: "Duplex Printing", "None", "Long side", "Short side").
    {"QPrintSettingsOutput", "Form", "Űrlap", "Formular"},
    {"QPrintSettingsOutput", "Copies", "Másolatok", "Copii"},
    {"QPrintSettingsOutput", "Copies:", "Másolatok:", "Copii:"},
    {"QPrintSettingsOutput", "Collate", "Leválogatás", "Colaționare"},
    {"QPrintSettingsOutput", "Reverse", "Megfordítás", "Ordine inversă"},
    {"QPrintSettingsOutput", "Print range", "Nyomtatási tartomány", "Interval de imprimare"},
    {"QPrintSettingsOutput", "Print all", "Összes nyomtatása", "Imprimare toate"},
    {"QPrintSettingsOutput", "Pages from", "Oldalak ettől", "Paginile de la"},
    {"QPrintSettingsOutput", "to", "eddig", "până la"},
    {"QPrintSettingsOutput", "Pages", "Oldalak", "Pagini"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Oldalak vagy tartományok vesszővel elválasztva. Egy tartomány két, kötőjellel elválasztott szám. Például a "
     "3,5-7,9 a 3., 5., 6., 7. és 9. oldalt nyomtatja.",
     "Pagini sau intervale separate prin virgule. Un interval este dat de două numere separate de o cratimă. De "
     "exemplu: 3,5-7,9 imprimă paginile 3, 5, 6, 7 și 9."},
    {"QPrintSettingsOutput", "Current Page", "Jelenlegi oldal", "Pagina curentă"},
    {"QPrintSettingsOutput", "Selection", "Kijelölés", "Selecție"},
    {"QPrintSettingsOutput", "Page Set:", "Oldalkészlet:", "Set de pagini:"},
    {"QPrintSettingsOutput", "Output Settings", "Kimenet beállításai", "Setări de ieșire"},
    {"QPrintSettingsOutput", "Options", "Beállítások", "Opțiuni"},
    {"QPrintSettingsOutput", "Color Mode", "Színmód", "Mod de culoare"},
    {"QPrintSettingsOutput", "Color", "Szín", "Color"},
    {"QPrintSettingsOutput", "Grayscale", "Szürkeárnyalatos", "Tonuri de gri"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Kétoldalas nyomtatás", "Imprimare față-verso"},
    {"QPrintSettingsOutput", "Off", "Ki", "Dezactivată"},
    {"QPrintSettingsOutput", "Long side binding", "Kötés a hosszú oldalon", "Legare pe latura lungă"},
    {"QPrintSettingsOutput", "Short side binding", "Kötés a rövid oldalon", "Legare pe latura scurtă"},
    {"QPrintPropertiesDialog", "Printer Properties", "Nyomtató tulajdonságai", "Proprietăți imprimantă"},
    {"QPrintPropertiesDialog", "Job Options", "Feladat beállításai", "Opțiuni lucrare"},
    {"QPrintPropertiesDialog", "Page Setup Conflicts", "Ütköző oldalbeállítások", "Conflicte în configurarea paginii"},
    {"QPrintPropertiesDialog", "There are conflicts in page setup options. Do you want to fix them?",
     "Az oldalbeállítások ütköznek egymással. Szeretné javítani őket?",
     "Opțiunile de configurare a paginii sunt în conflict. Doriți să le corectați?"},
    {"QPrintPropertiesDialog", "Advanced Option Conflicts", "Ütköző speciális beállítások",
     "Conflicte în opțiunile avansate"},
    {"QPrintPropertiesDialog", "There are conflicts in some advanced options. Do you want to fix them?",
     "Néhány speciális beállítás ütközik egymással. Szeretné javítani őket?",
     "Unele opțiuni avansate sunt în conflict. Doriți să le corectați?"},
    {"QPrintPropertiesWidget", "Form", "Űrlap", "Formular"},
    {"QPrintPropertiesWidget", "Page", "Oldal", "Pagină"},
    {"QPrintPropertiesWidget", "Advanced", "Speciális", "Avansat"},
    {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
     "Néhány beállítás ütközik egymással. Javítsa őket.", "Unele opțiuni sunt în conflict. Corectați-le."},
    // The job options tab of the printer properties.
    {"QCupsJobWidget", "Job", "Feladat", "Lucrare"},
    {"QCupsJobWidget", "Job Control", "Feladatvezérlés", "Controlul lucrării"},
    {"QCupsJobWidget", "Scheduled printing:", "Ütemezett nyomtatás:", "Imprimare programată:"},
    {"QCupsJobWidget", "Print Immediately", "Nyomtatás azonnal", "Imprimare imediată"},
    {"QCupsJobWidget", "Hold Indefinitely", "Tartás határozatlan időre", "Reținere pe termen nedefinit"},
    {"QCupsJobWidget", "Day (06:00 to 17:59)", "Nappal (06:00-17:59)", "Zi (06:00-17:59)"},
    {"QCupsJobWidget", "Night (18:00 to 05:59)", "Éjjel (18:00-05:59)", "Noapte (18:00-05:59)"},
    {"QCupsJobWidget", "Second Shift (16:00 to 23:59)", "Második műszak (16:00-23:59)", "Tura a doua (16:00-23:59)"},
    {"QCupsJobWidget", "Third Shift (00:00 to 07:59)", "Harmadik műszak (00:00-07:59)", "Tura a treia (00:00-07:59)"},
    {"QCupsJobWidget", "Weekend (Saturday to Sunday)", "Hétvége (szombat, vasárnap)", "Weekend (sâmbătă, duminică)"},
    {"QCupsJobWidget", "Specific Time", "Megadott idő", "Oră anume"},
    {"QCupsJobWidget", "Billing information:", "Számlázási információk:", "Informații de facturare:"},
    {"QCupsJobWidget", "Job priority:", "Feladat prioritása:", "Prioritatea lucrării:"},
    {"QCupsJobWidget", "Banner Pages", "Reklám oldalak", "Pagini de separare"},
    {"QCupsJobWidget", "Start:", "Kezdete:", "La început:"},
    {"QCupsJobWidget", "End:", "Vége:", "La sfârșit:"},
    {"QCupsJobWidget", "None", "Nincs", "Fără"},
    {"QCupsJobWidget", "Standard", "Szabványos", "Standard"},
    {"QCupsJobWidget", "Unclassified", "Osztályozatlan", "Neclasificat"},
    {"QCupsJobWidget", "Confidential", "Bizalmas", "Confidențial"},
    {"QCupsJobWidget", "Classified", "Titkosított", "Clasificat"},
    {"QCupsJobWidget", "Secret", "Titkos", "Secret"},
    {"QCupsJobWidget", "Top Secret", "Szigorúan bizalmas", "Strict secret"},
    {"QPageSetupWidget", "Form", "Űrlap", "Formular"},
    {"QPageSetupWidget", "Paper", "Papír", "Hârtie"},
    {"QPageSetupWidget", "Page size:", "Papírméret:", "Dimensiune pagină:"},
    {"QPageSetupWidget", "Width:", "Szélesség:", "Lățime:"},
    {"QPageSetupWidget", "Height:", "Magasság:", "Înălțime:"},
    {"QPageSetupWidget", "Paper source:", "Papírforrás:", "Sursă hârtie:"},
    {"QPageSetupWidget", "Custom", "Egyéni", "Personalizat"},
    {"QPageSetupWidget", "Orientation", "Tájolás", "Orientare"},
    {"QPageSetupWidget", "Portrait", "Álló", "Portret"},
    {"QPageSetupWidget", "Landscape", "Fekvő", "Peisaj"},
    {"QPageSetupWidget", "Reverse landscape", "Fordított fekvő", "Peisaj inversat"},
    {"QPageSetupWidget", "Reverse portrait", "Fordított álló", "Portret inversat"},
    {"QPageSetupWidget", "Margins", "Margók", "Margini"},
    {"QPageSetupWidget", "top margin", "felső margó", "marginea de sus"},
    {"QPageSetupWidget", "bottom margin", "alsó margó", "marginea de jos"},
    {"QPageSetupWidget", "left margin", "bal margó", "marginea din stânga"},
    {"QPageSetupWidget", "right margin", "jobb margó", "marginea din dreapta"},
    {"QPageSetupWidget", "Page Layout", "Oldalelrendezés", "Aranjare pagină"},
    {"QPageSetupWidget", "Page order:", "Oldalsorrend:", "Ordinea paginilor:"},
    {"QPageSetupWidget", "Pages per sheet:", "Oldalak laponként:", "Pagini pe foaie:"},
    {"QPageSetupWidget", "Millimeters (mm)", "Milliméter (mm)", "Milimetri (mm)"},
    {"QPageSetupWidget", "Inches (in)", "Hüvelyk (in)", "Inci (in)"},
    {"QPageSetupWidget", "Points (pt)", "Pont (pt)", "Puncte (pt)"},
    {"QPageSetupWidget", "Pica (P̸)", "Pica (P̸)", "Pica (P̸)"},
    {"QPageSetupWidget", "Didot (DD)", "Didot (DD)", "Didot (DD)"},
    {"QPageSetupWidget", "Cicero (CC)", "Ciceró (CC)", "Cicero (CC)"},
    {"QPageSetupWidget", "mm", "mm", "mm"},
    {"QPageSetupWidget", "in", "in", "in"},
    {"QPageSetupWidget", "pt", "pt", "pt"},
    {"QPageSetupWidget", "P̸", "P̸", "P̸"},
    {"QPageSetupWidget", "DD", "DD", "DD"},
    {"QPageSetupWidget", "CC", "CC", "CC"},
    {"QTabBar", "Scroll Left", "Görgetés balra", "Derulare la stânga"},
    {"QTabBar", "Scroll Right", "Görgetés jobbra", "Derulare la dreapta"},
    {"QGuiApplication", "QT_LAYOUT_DIRECTION", "LTR", "LTR"},

    // The edit fields' context menus and the font dialog.
    {"QLineEdit", "&Undo", "&Visszavonás", "&Anulează"},
    {"QLineEdit", "&Redo", "Új&ra", "&Refă"},
    {"QLineEdit", "Cu&t", "&Kivágás", "&Decupare"},
    {"QLineEdit", "&Copy", "&Másolás", "&Copiere"},
    {"QLineEdit", "&Paste", "&Beillesztés", "&Lipire"},
    {"QLineEdit", "Delete", "Törlés", "Ștergere"},
    {"QLineEdit", "Select All", "Összes kijelölése", "Selectare tot"},
    {"QWidgetTextControl", "&Undo", "&Visszavonás", "&Anulează"},
    {"QWidgetTextControl", "&Redo", "Új&ra", "&Refă"},
    {"QWidgetTextControl", "Cu&t", "&Kivágás", "&Decupare"},
    {"QWidgetTextControl", "&Copy", "&Másolás", "&Copiere"},
    {"QWidgetTextControl", "&Paste", "&Beillesztés", "&Lipire"},
    {"QWidgetTextControl", "Delete", "Törlés", "Ștergere"},
    {"QWidgetTextControl", "Select All", "Összes kijelölése", "Selectare tot"},
    {"QWidgetTextControl", "Copy &Link Location", "&Hivatkozás helyének másolása", "Copiere &adresă legătură"},
    {"QAbstractSpinBox", "&Select All", "Ö&sszes kijelölése", "&Selectare tot"},
    {"QAbstractSpinBox", "&Step up", "Lépés &felfelé", "&Pas în sus"},
    {"QAbstractSpinBox", "Step &down", "Lépés &lefelé", "Pas în &jos"},
    {"QFontDialog", "Select Font", "Betűkészlet kiválasztása", "Alegere font"},
    {"QFontDialog", "&Font", "&Betűkészlet", "&Font"},
    {"QFontDialog", "Font st&yle", "Betűkészlet &stílusa", "&Stil font"},
    {"QFontDialog", "&Size", "&Méret", "&Dimensiune"},
    {"QFontDialog", "Effects", "Hatások", "Efecte"},
    {"QFontDialog", "Stri&keout", "Á&thúzott", "&Tăiat"},
    {"QFontDialog", "&Underline", "&Aláhúzott", "&Subliniat"},
    {"QFontDialog", "Sample", "Minta", "Exemplu"},
    {"QFontDialog", "Wr&iting System", "Í&rásrendszer", "S&istem de scriere"},
};

// Finds the kTexts row whose context and source both equal the arguments, and returns the first
// such row. The pointer refers to the static array, so it stays valid for the whole run. Both
// arguments must be non-null; standardText checks this before calling.
const Text* findText(const char* context, const char* source)
{
    // Each lookup walks the rows from the top. The same source appears under several contexts
    // (Cancel, Open, Folder, Portrait), so both strings must match.
    for (const Text& t : kTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0)
            return &t;
    // No row found: the caller still has Qt's file and, for QPageSize in Romanian,
    // romanianPaperName.
    return nullptr;
}

// Paper names in Romanian: the standard sizes keep their names (A4, Letter, Legal ...), the
// envelopes, postcards and fan-fold papers say what they are.
QString romanianPaperName(const char* source)
{
    // Prefixes are tried in order and only the first one the name starts with is replaced; the
    // rest of the name is appended unchanged, so "Envelope C5" becomes "Plic C5". The prefixes
    // that end in a space match only names that continue after them.
    static const std::pair<const char*, const char*> kWords[] = {
        {"Envelope ", "Plic "},
        {"Double Postcard", "Carte poștală dublă"},
        {"Postcard", "Carte poștală"},
        {"Fan-fold German", "Hârtie continuă germană"},
        {"Fan-fold US", "Hârtie continuă SUA"},
        {"Architect ", "Arhitect "},
        {"Custom", "Personalizat"},
    };
    // source is never null here, because standardText returns early on a null source.
    const std::string_view name(source);
    for (const auto& [english, romanian] : kWords)
        if (name.starts_with(english))
            return QString::fromUtf8(romanian) + QString::fromUtf8(name.substr(std::strlen(english)));
    // A name matching no prefix, such as A4 or Letter, comes back as it was.
    return QString::fromUtf8(source);
}

// Gives the table's answer for a text, given the row findText found or null. It returns a null
// string for English and for any text without a row, except that Romanian names in the QPageSize
// context are built by romanianPaperName. A row gives its Romanian column for kRomanian and its
// Hungarian column for every other non-English value of language.
QString ownText(const char* context, const char* source, const Text* t, int language)
{
    // English has no column; a null string makes Qt show the source, which is the English text
    // itself.
    if (language == kEnglish)
        return {};
    // Only Romanian gets this: paper names have no rows in kTexts, and in Hungarian they come from
    // Qt's file, which standardText asks before calling here.
    if (!t && language == kRomanian && std::strcmp(context, "QPageSize") == 0)
        return romanianPaperName(source);
    // A text with neither a row nor a Romanian paper name gets a null string, so Qt shows its
    // source.
    if (!t)
        return {};
    return QString::fromUtf8(language == kRomanian ? t->romanian : t->hungarian);
}

// Qt's translation files of the system, loaded once and only read afterwards (translations are
// asked for from worker threads too). The English file holds Qt's plural forms.
class QtFiles {
public:
    // Tries qtbase_hu and qtbase_en from Qt's translations folder and stores each one that loads
    // in the slot of kHungarian or kEnglish. A file that fails to load leaves its slot null, and
    // no other file is attempted, so the remaining slot stays null.
    QtFiles()
    {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // The pairs tie each language constant to the code in the file name, giving qtbase_hu and
        // qtbase_en.
        for (const auto& [language, code] : {std::pair{kHungarian, "hu"}, std::pair{kEnglish, "en"}}) {
            auto file = std::make_unique<QTranslator>();
            // QTranslator::load takes the base name and folder separately and adds the .qm suffix
            // itself.
            if (file->load(QStringLiteral("qtbase_") + QLatin1String(code), folder))
                files_[language] = std::move(file);
        }
    }
    // The language passes through clampLanguage before indexing files_. A null result means there
    // is no Qt file for it, and standardText then skips straight to the table.
    const QTranslator* of(int language) const { return files_[clampLanguage(language)].get(); }

private:
    // Indexed by language, filled only in the constructor and never changed afterwards, so reads
    // through of() from several threads see the same unchanging pointers.
    std::unique_ptr<QTranslator> files_[3];
};

// Function-local static, built on the first call from whichever thread comes first; C++ runs that
// initialisation exactly once even when first calls overlap.
const QtFiles& qtFiles()
{
    static const QtFiles files;
    return files;
}

// The translator the application holds. Every lookup Qt makes through QCoreApplication::translate
// arrives here and is answered by standardText, where a null string means no answer.
class StandardTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator with no file loaded reports itself empty. This one never loads a file, so it
    // claims to be non-empty to count as a translator with contents.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        // disambiguation and n are passed on untouched, so the plural forms in Qt's files still
        // apply.
        return standardText(context, source, disambiguation, n);
    }
};

// Not a child of the application: a plug-in library that links this layer can be unloaded
// while the application lives on, and its translator has to go with it (the destructor takes
// it out of the application's list).
StandardTexts& translator()
{
    static StandardTexts texts;
    return texts;
}

// True while this module's translator is in the application. It stops a second install from adding
// the same translator twice, and lets removal do nothing when no install was made.
bool gInstalled = false;

}  // namespace

// Lookup order: first a table row flagged ours (any language but English), then Qt's file for the
// language, then the table's row or a Romanian paper name. For example, QFileDialog's "Open" in
// Romanian has no Qt file and returns "Deschidere" from the table. In English the English file is
// asked; if it returns empty, ownText gives a null string and Qt shows "Open".
QString standardText(const char* context, const char* source, const char* disambiguation, int n)
{
    // A null context or source gives a null string, which Qt treats as no translation.
    if (!context || !source)
        return {};
    // Read on every call, so a language change applies to the next text asked for, with no
    // reinstall.
    const int language = currentLanguage();
    const Text* own = findText(context, source);
    // English never takes a flagged word; it goes to the English file and otherwise to the source.
    if (own && own->ours && language != kEnglish)
        return ownText(context, source, own, language);
    // When no file was loaded for the language this step is skipped, and the table answers
    // directly.
    if (const QTranslator* file = qtFiles().of(language)) {
        QString text = file->translate(context, source, disambiguation, n);
        // Empty counts as missing, so a text the file lacks falls through to the table.
        if (!text.isEmpty())
            return text;
    }
    return ownText(context, source, own, language);
}

// Puts the single static translator into the running application. It refuses while one is already
// in, or before a QCoreApplication exists.
bool installStandardTexts()
{
    if (!QCoreApplication::instance() || gInstalled)
        return false;
    // Builds the Qt files here, on the installing thread, rather than inside the first translate
    // call Qt makes.
    qtFiles();
    // gInstalled takes installTranslator's own result, so a refused install leaves it false and
    // removeStandardTexts does nothing.
    gInstalled = QCoreApplication::installTranslator(&translator());
    return gInstalled;
}

// Takes the translator out only if this module put it in, and clears the flag so a later
// installStandardTexts can add it again.
void removeStandardTexts()
{
    if (!gInstalled)
        return;
    QCoreApplication::removeTranslator(&translator());
    gInstalled = false;
}

}  // namespace klv
