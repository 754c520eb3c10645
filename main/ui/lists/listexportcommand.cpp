#include "main/ui/lists/listexportcommand.h"

#include "common/clock.h"
#include "main/core/lists/exporttable.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/listviewer.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/dberror.h"
#include "platform/words/wordtable.h"

#include <QFileDialog>
#include <QFileInfo>

namespace klv {

namespace {

std::optional<ExportChoice> saveDialog(TReporter2& viewer, const std::string& proposed, int language)
{
    const WordTable& words = lists::exportWords();
    QStringList filters;
    for (const lists::ExportFilter& f : lists::exportFilters())
        filters << QString::fromUtf8(f.caption[language == 0 ? 0 : 1]) + " (" + f.patterns + ")";
    QFileDialog dialog(&viewer, words.qtext("@cSaveTitl", language));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("txt");
    dialog.setNameFilters(filters);
    dialog.selectFile(QString::fromStdString(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ExportChoice{static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1,
                        dialog.selectedFiles().front().toStdString()};
}

}  // namespace

void ListExportCommand::run(TReporter2& viewer)
{
    ListTableModel* model = viewer.model();
    if (!model || !model->isOpen())
        return;
    PluginLibrary klvexport(library);
    if (!klvexport.isLoaded()) {
        showMessage("klvexport.dll missing");
        return;
    }
    const int language = settings_.LanguageIndex;
    const WordTable& words = lists::exportWords();
    lists::ListRows& rows = *model->rows();
    const int64_t n = rows.count();
    const std::string proposed = QFileInfo(QString::fromStdString(viewer.listTable())).completeBaseName().toStdString();

    const auto choice = chooseFile ? chooseFile(viewer, proposed) : saveDialog(viewer, proposed, language);
    if (!choice)
        return;
    if (lists::exportAsksOverRowLimit(choice->filterIndex, n)
        && !askYesNo(words.text("@cXLSWarning", language) + " (" + std::to_string(n) + "/65535)", false,
                     words.text("@cXLSCaption", language)))
        return;

    BusyCursor busy;
    const lists::ListInfo& info = viewer.listInfo();
    lists::ExportRows data;
    data.fields = viewer.visibleFields();
    data.info = model->options().ShowArea;
    data.pinMask = settings_.PinMask;
    data.count = n;
    data.value = [&rows](int64_t r, const std::string& field) {
        const int column = rows.fieldIndex(field);
        return column < 0 ? Value() : rows.value(r, column);
    };
    data.text = [model](int64_t r, const std::string& field) {
        return model->displayText(static_cast<int>(r), model->fieldColumn(field));
    };
    try {
        Database site(settings_.SiteDataPath);
        lists::ExportCall call;
        call.netTotal = lists::writeExportTable(site, data);
        call.filterIndex = choice->filterIndex;
        call.siteFolder = settings_.SiteDataPath;
        call.fileName = choice->fileName;
        call.header = lists::viewerExportHeader(info, Clock::now(), language);
        call.vatPercent = settings_.VatPercent;
        // Masked PIN codes reach the table only as shown; the library then prints that text.
        call.pinNames = settings_.PinMask ? false : viewer.showPinNames();
        call.pinCodes = settings_.PinMask ? true : viewer.showPinCodes();
        call.extNames = viewer.showExtNames();
        call.language = language;
        lists::callExportEntry(klvexport, call);
        // The copy of the list is no longer needed once the file is written.
        site.dropTable(lists::kExportTable);
    } catch (const DbError& e) {
        showError(e.what());
    }
}

}  // namespace klv
