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
        {"rbFizmodK", "&Készpénz", "&Cash", "&Numerar"},
        {"rbFizmodA", "&Átutalás", "&Transfer", "&Transfer"},
        {"rbFizmodC", "&Csekk", "C&heck", "&Cek"},
    };
    // The rules of a unit are told in the words every window gives them.
    rows.insert(rows.end(), refusalWordRows().begin(), refusalWordRows().end());
    return rows;
}

}  // namespace klv::dept
