/*
 * Writes a generated list into the site's LST folder in the kind the list asks for. The shown
 * columns are collected in grid order with their captions in the user's language, and bundled with
 * the site lookups, the name switches and the field text settings into one source for the writer
 * of that kind. The period summary is built differently: its entries come from the list table and
 * the zone split, and the resulting text is written to "<base>_sum.txt" through an atomic file.
 * openListFile hands a written file to the desktop's default handler.
 */
#include "main/ui/lists/listfileoutput.h"

#include "main/core/calls/datamodule.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/listfilewriters.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/lists/listviewer.h"
#include "platform/fs/atomicfile.h"
#include "platform/fs/paths.h"
#include "platform/words/wordtable.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace klv {

// The default opens the local file with the desktop's handler and ignores whether that succeeds;
// tests assign their own function.
std::function<void(const std::string& path)> openListFile = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
};

std::string writeListFileKind(const lists::GeneratedList& list, const MainSettings& settings, const TDM1* dataModule,
                              const lists::ZoneSplit& split)
{
    const lists::ColumnView& view = list.request.view;
    // The shown columns in their grid order.
    std::vector<std::pair<int, int>> order;
    // Each visible column becomes a pair (grid position, column index), so sorting puts them in
    // position order. For example, column 0 at position 2 and column 3 at position 0 give the
    // order 3, 0.
    for (int k = 0; k < lists::kListColumnCount; ++k)
        if (view.visible[static_cast<size_t>(k)])
            order.emplace_back(view.position[static_cast<size_t>(k)], k);
    std::sort(order.begin(), order.end());
    std::vector<lists::ListFileColumn> columns;
    for (const auto& [position, k] : order) {
        const std::string field = lists::kListColumns[static_cast<size_t>(k)];
        // Each column carries its field name and its caption from the viewer's "@c" + field words.
        columns.push_back({field, listViewerWords().text("@c" + field, settings.LanguageIndex)});
    }
    // source keeps only the address of lookups. The local lives until this function returns, which
    // is after every writer call below.
    const Lookups lookups = loadLookups(settings.SiteDataPath);
    lists::ListFileSource source{list.db, list.table, columns, &lookups, {}, {}};
    source.options.ShowExtName = view.extn;
    source.options.ShowPinName = view.pinn;
    source.options.ShowPinCode = view.pins;
    source.texts = fieldTextSettings(settings, dataModule);

    // The list folder is derived from the site path with a trailing slash added, so the paths
    // built below join without a separator of their own.
    const std::string lst = lists::listFolder(paths::withTrailingSlash(settings.SiteDataPath));
    switch (list.fileKind) {
    case lists::ListFileKind::DBase:
        return lists::WriteDbaseList(source, lst, list.baseName);
    case lists::ListFileKind::Text:
        return lists::WriteTextList(source, lst, list.baseName);
    case lists::ListFileKind::Excel:
        return lists::WriteExcelList(source, lst, list.baseName);
    case lists::ListFileKind::Html:
        return lists::WriteHtmlList(source, lst, list.baseName);
    case lists::ListFileKind::PeriodSummary: {
        const auto entries = lists::WritePeriodSummary(list.db, list.table, settings.SharedDataPath, split);
        const std::string text =
            lists::WriteSummaryText(entries, lists::summaryWords(settings.LanguageIndex), settings.VatPercent);
        // The summary file is named after the list's base name; for example "calls" gives
        // "calls_sum.txt" in the list folder.
        const std::string path = lst + list.baseName + "_sum.txt";
        AtomicFile file(path);
        // Writing and committing are checked separately, and a failure in either throws FileError
        // with that step's error.
        if (!file.write(text))
            throw FileError(file.error());
        if (const FsResult done = file.commit(); !done)
            throw FileError(done.error);
        return path;
    }
    // Any other kind has no writer here and throws.
    default:
        throw std::runtime_error("No writer for this kind of list file");
    }
}

}  // namespace klv
