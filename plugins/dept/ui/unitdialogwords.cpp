/*
 * Builds the word rows shared by the unit property dialogs. Each row gives a name and its text in
 * Hungarian, English and Romanian, and the rows from refusalWordRows are appended after them. Each
 * call returns a fresh vector, which a dialog such as the PIN dialog adds to its own table.
 */
#include "plugins/dept/ui/unitdialogwords.h"

#include "platform/rules/refusalwords.h"

namespace klv::dept {

std::vector<WordRow> unitDialogWords()
{
    std::vector<WordRow> rows{
        {"@cAktualis", "Aktuális", "Active", "Active"},
        {"@CbtnChange", "Változtat", "Change", "Change"},
        {"@CbtnDel", "Törlés", "Delete", "Stergere"},
        {"btnOk", "&Ok", "&Ok", "&Ok"},
        {"btnCancel", "&Mégsem", "&Cancel", "&Renunta"},
        {"@cNotADate", "Nem érvényes dátum: ", "Not a valid date: ", "Data invalida: "},
        {"@cValidTaken", "Ezen a napon már végződik egy változat: ", "A version already ends on this day: ",
         "O versiune se termina deja in aceasta zi: "},
        {"@cUnitGone",
         "Ez az egység vagy változata közben eltűnt a táblából (egy másik program törölte vagy megváltoztatta), "
         "így nem változott",
         "This unit or its version has gone from the table meanwhile (another program deleted or changed it), so "
         "nothing was changed",
         "Aceasta unitate sau versiunea ei a disparut intre timp din tabel (un alt program a sters-o sau a "
         "modificat-o), deci nu s-a schimbat nimic"},
        {"rbFizmodK", "&Készpénz", "&Cash", "&Numerar"},
        {"rbFizmodA", "&Átutalás", "&Transfer", "&Transfer"},
        {"rbFizmodC", "&Csekk", "C&heck", "&Cek"},
    };
    // The rules of a unit are told in the words every window gives them.
    rows.insert(rows.end(), refusalWordRows().begin(), refusalWordRows().end());
    // The shared dialog rows come first and the refusal rows last.
    return rows;
}

}  // namespace klv::dept
