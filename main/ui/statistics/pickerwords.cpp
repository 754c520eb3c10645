/*
 * Returns one word table shared by the statistics pickers, built on the first call as a
 * function-local static and returned by reference for the rest of the program. Each entry holds a
 * widget or dialog key followed by three texts, one per language column. Keys with a dialog
 * prefix, such as "TCallForm.btnCancel" or "TGSelection.lblSrc", give that dialog its own text for
 * a widget name other dialogs share. An "&" in a text marks the mnemonic letter. Some entries
 * leave their last text empty.
 */
#include "main/ui/statistics/pickerwords.h"

#include "platform/words/wordtable.h"

namespace klv {

const WordTable& statPickerWords()
{
    // Keys of the dialogs' own widgets; each dialog applies the table to itself.
    static const WordTable table{
        {"TStaTime", "Statisztika idő", "Statistics time", "Statistics time"},
        {"lblYear", "Évszám:", "Year:", "Year:"},
        {"lblMonth", "Hónap:", "Month", "Month"},
        {"lblDay", "Nap:", "Day", "Day"},
        {"TfrmStatValaszt", "Egységek kiválasztása", "Unit selection", "Selectia unitatilor:"},
        {"lblSrc", "Választható:", "Selectable:", "Selectabil:"},
        {"lblDst", "Választott:", "Selected:", "Selectat:"},
        {"btnAdd", "Hozzáad", "Insert", "Inserare"},
        {"btnAddAll", "Mind hozzá", "Insert all", "Inserat tot"},
        {"btnExc", "Elvesz", "Remove", "Golire"},
        {"btnExcAll", "Mind el", "Remove all", "Golire totala"},
        {"btnCancel", "Mégsem", "Cancel", "Renunta"},
        {"TCallForm", "Hívószámok megadása", "Assign call numbers", "Asignare cifratiei"},
        {"lblNum", "&Hívószám:", "Call &number:", "&Call number:"},
        {"rg_Like", "Keresési opciók", "Search option", "Optiuni de cautare"},
        {"rbExact", "Pontosan", "Exact match", "Exact"},
        {"rbStarts", "Kezdődik", "Starts with", "Incepe cu"},
        {"rbContains", "Tartalmaz", "Contains", "Contine"},
        {"rbEnds", "Végződik", "Ends with", "Se termina cu"},
        {"lblCalls", "Hívószámok", "Call numbers", "Numere chemate"},
        {"btnDel", "Törlés", "&Delete", "&Stergere"},
        {"TCallForm.btnCancel", "&Mégsem", "&Cancel", "&Renunta"},
        {"SrcLabel", "Költséghelyek", "Departments", "Departmente"},
        {"TGSelection", "Egységek kiválasztása", "Unit selection", ""},
        {"TGSelection.lblSrc", "Választható", "Selectable", ""},
        {"TGSelection.lblDst", "Kiválasztott", "Selected", ""},
    };
    return table;
}

}  // namespace klv
