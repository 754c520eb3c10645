#include "batch/core/batchwords.h"

namespace klv::batch {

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
        {"mnuMegnyit1", "&Megnyit", "Open", "Open"},
        {"mnuCanClose", "&Bezárható", "Closable", "Closable"},
        {"mnuAutoCalc", "&Opciók...", "Options...", "Options..."},
        {"mnuKilps1", "&Kilépés", "Exit", "Exit"},
        {"TaskIcon1.Hint", "KlV-Kötegelő", "KlV-Batch", "KlV-Batch"},
    };
    return table;
}

}  // namespace klv::batch
