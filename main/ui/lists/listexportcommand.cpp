/*
 * Exports the rows of the list shown in the viewer through the export plug-in library. run()
 * checks that the model is open, loads the library, asks for a file and gathers the viewer's
 * visible fields and name switches. exportListRows then writes the rows, as displayed, into a
 * table of the site database, calls the library's entry on that table and finally drops it.
 */
#include "main/ui/lists/listexportcommand.h"

#include "common/clock.h"
#include "main/core/lists/exporttable.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/dberror.h"
#include "platform/words/wordtable.h"

namespace klv {

bool exportListRows(const MainSettings& settings, const PluginLibrary& library, ListTableModel& model,
                    const ExportChoice& choice, const ExportedList& list)
{
    const int language = settings.LanguageIndex;
    const WordTable& words = lists::exportWords();
    lists::ListRows& rows = *model.rows();
    const int64_t n = rows.count();
    // Over the row limit for the chosen filter, the user may cancel; for example, 70000 rows shows
    // "(70000/65535)" in the question.
    if (lists::exportAsksOverRowLimit(choice.filterIndex, n)
        && !askYesNo(words.text("@cXLSWarning", language) + " (" + std::to_string(n) + "/65535)", false,
                     words.text("@cXLSCaption", language)))
        return false;

    BusyCursor busy;
    lists::ExportRows data;
    data.fields = list.fields;
    data.info = list.info;
    data.pinMask = settings.PinMask;
    // Each cell is written as the grid shows it, found by field name through the model's column
    // for that field.
    data.text = [&model](int64_t r, const std::string& field) {
        return model.displayText(static_cast<int>(r), model.fieldColumn(field));
    };
    Database site(settings.SiteDataPath);
    lists::ExportCall call;
    const double net = lists::writeExportTable(site, rows, data);
    // The net total is passed only when the list shows one; otherwise 0 is passed.
    call.netTotal = list.netTotal ? net : 0;
    call.filterIndex = choice.filterIndex;
    call.siteFolder = settings.SiteDataPath;
    call.fileName = choice.fileName;
    call.header = list.header;
    call.vatPercent = settings.VatPercent;
    // Masked PIN codes reach the table only as shown; the library then prints that text.
    call.pinNames = settings.PinMask ? false : list.pinNames;
    call.pinCodes = settings.PinMask ? true : list.pinCodes;
    call.extNames = list.extNames;
    call.language = language;
    lists::callExportEntry(library, call);
    // The copy of the list is no longer needed once the file is written.
    site.dropTable(lists::kExportTable);
    return true;
}

void ListExportCommand::run(TReporter2& viewer)
{
    ListTableModel* model = viewer.model();
    // There is nothing to export without an open model.
    if (!model || !model->isOpen())
        return;
    PluginLibrary klvexport(library);
    if (!klvexport.isLoaded()) {
        showMessage("klvexport.dll missing");
        return;
    }
    const int language = settings_.LanguageIndex;
    const std::string proposed = lists::listBaseName(viewer.listTable());
    // When a chooseFile callback is set, it replaces the file dialog; an empty choice ends the
    // export.
    const auto choice = chooseFile ? chooseFile(viewer, proposed) : askExportFile(&viewer, proposed, language);
    if (!choice)
        return;
    ExportedList list;
    list.fields = viewer.visibleFields();
    list.info = model->options().ShowArea;
    list.header = lists::viewerExportHeader(viewer.listInfo(), Clock::now(), language);
    list.pinNames = viewer.showPinNames();
    list.pinCodes = viewer.showPinCodes();
    list.extNames = viewer.showExtNames();
    try {
        // Only database errors are caught here; the return value, false when the user cancels, is
        // not needed.
        exportListRows(settings_, klvexport, *model, *choice, list);
    } catch (const DbError& e) {
        showError(e.what());
    }
}

}  // namespace klv
