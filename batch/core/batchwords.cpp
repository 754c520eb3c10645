/*
 * Provides the one word table of the batch window: each row pairs a key with its Hungarian text,
 * its English text and a third column. Keys name window controls and menu items, and the "@c" keys
 * give the column titles of the exported lists. The table is a function-local static, built once
 * on the first call and then handed out by reference. Callers can therefore keep the reference for
 * the life of the program and never see the table rebuilt.
 */
#include "batch/core/batchwords.h"

namespace klv::batch {

// Every key appears once. The menu keys come in pairs with the same texts: mnuClosable and
// mnuCanClose both read "Closable", and mnuOptions and mnuAutoCalc both read "Options...". The
// Hungarian text of StatLabel is the same as kStatusIdle, so the idle status looks alike before
// and after the logic first sets it.
const WordTable& batchMainWords()
{
    // The third column repeats English.
    static const WordTable table{
        {"%Form%", "Kötegelés", "Batch", "Batch"},
        {"lblTime", "Idő:", "Time:", "Time:"},
        {"StatLabel", "Státusz: Várakozás", "Status: Idle", "Status: Idle"},
        {"Fajl", "Fájl", "File", "File"},
        {"mnuKismret1", "Kis méret", "Minimize", "Minimize"},
        {"mnuExit", "Kilépés", "Exit", "Exit"},
        // The window's own "Closable" and "Options...", offered where no tray holds them.
        {"mnuClosable", "&Bezárható", "Closable", "Closable"},
        {"mnuOptions", "&Opciók...", "Options...", "Options..."},
        {"mnuMegnyit1", "&Megnyit", "Open", "Open"},
        {"mnuCanClose", "&Bezárható", "Closable", "Closable"},
        {"mnuAutoCalc", "&Opciók...", "Options...", "Options..."},
        {"mnuKilps1", "&Kilépés", "Exit", "Exit"},
        {"TaskIcon1.Hint", "KlV-Kötegelő", "KlV-Batch", "KlV-Batch"},
        // The column titles of the exported lists.
        {"@cEXT", "Mellék", "Extension", "Extension"},
        {"@cDDATE", "Dátum", "Date", "Date"},
        {"@cSTART", "Időpont", "Time", "Time"},
        {"@cDUR", "Tartam", "Duration", "Duration"},
        {"@cCALLED", "Hívott szám", "Called number", "Called number"},
        {"@cCO", "Fővonal", "CO line", "CO line"},
        {"@cIMP", "Impulzus", "Pulses", "Pulses"},
        {"@cTRF", "Átkapcsolás", "Transfer", "Transfer"},
        {"@cPIN", "Pinkód", "PIN", "PIN"},
        {"@cACC", "Témakód", "Account", "Account"},
        {"@cAREA", "Terület", "Area", "Area"},
        {"@cOFFICIAL", "Típus", "Type", "Type"},
        {"@cN_VAL", "Nettó", "Price", "Price"},
        {"@cEXTCLASS", "Szerv. egység", "Department", "Department"},
        {"@cOUT", "Irány", "Direction", "Direction"},
        {"@cNOD", "NOD", "NOD", "NOD"},
        {"@cDK", "Díjkörzet", "Price code", "Price code"},
        {"@cEGYSEG", "Egység", "Unit", "Unit"},
        {"@cNEV", "Név", "Name", "Name"},
        {"@cSAP", "Szoba", "Room", "Room"},
        {"@cLOCDB", "Helyi db.", "Urban", "Urban"},
        {"@cLOCPR", "Helyi díj", "Urban price", "Urban price"},
        {"@cLOCT", "Helyi tartam", "Urban dur.", "Urban dur."},
        {"@cMOBDB", "Mobil db.", "Cellular", "Cellular"},
        {"@cMOBPR", "Mobil díj", "Cellular price", "Cellular price"},
        {"@cMOBT", "Mobil tartam", "Cellular dur.", "Cellular dur."},
        {"@cNATDB", "Távolsági", "National", "National"},
        {"@cNATPR", "Távolsági díj", "National price", "National price"},
        {"@cNATT", "Távolsági tartam", "National dur.", "National dur."},
        {"@cINTDB", "Nemzetközi", "International", "International"},
        {"@cINTPR", "Nemzetközi díj", "Intern. price", "Intern. price"},
        {"@cINTT", "Nemzetközi tartam", "Intern. dur.", "Intern. dur."},
        {"@cDB", "Darabszám", "Count", "Count"},
        {"@cOSSZ", "Nettó összesen", "Total", "Total"},
    };
    // A reference to the static goes out, never a copy. The table lives until the program exits,
    // so no caller has to keep its own.
    return table;
}

}  // namespace klv::batch
