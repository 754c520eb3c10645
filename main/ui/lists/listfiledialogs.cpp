/*
 * Implements the list windows' file questions: whether to replace a saved list whose name is
 * taken, the dBase save dialog opening in the list folder, and the export dialog. The replace
 * question is asked only when the name is already in use. The export dialog builds its filter list
 * from the export formats and returns the chosen filter's index together with the file name.
 */
#include "main/ui/lists/listfiledialogs.h"

#include "main/core/lists/exporttable.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

namespace klv {

namespace {

// The replace question's texts, one per language, built once on first use.
const WordTable& dialogWords()
{
    static const WordTable words{
        {"@cListReplace", "Már van „%1” nevű mentett lista.\nLecseréli?",
         "A saved list named \"%1\" already exists.\nDo you want to replace it?",
         "Există deja o listă salvată cu numele „%1”.\nDoriți să o înlocuiți?"},
    };
    return words;
}

}  // namespace

std::optional<lists::ListReplace> askListReplace(const std::string& folder, const std::string& name, int language)
{
    // A free name needs no question and is reported as no replace rather than as a refusal.
    if (!lists::savedListTaken(folder, name))
        return lists::ListReplace::No;
    std::string question = dialogWords().text("@cListReplace", language);
    // Only the first "%1" is replaced; each of the three texts above holds exactly one.
    question.replace(question.find("%1"), 2, name);
    // The default answer is No. Declining gives nullopt, which keeps the list already there,
    // unlike ListReplace::No, which means nothing was in the way.
    if (!askYesNo(question, false))
        return std::nullopt;
    return lists::ListReplace::Yes;
}

std::optional<std::string> askSavedListFile(QWidget* parent, const QString& title, const std::string& lstFolder)
{
    return askSaveFile(parent, title, QString::fromStdString(lstFolder), "dBase (*.dbf)", "dbf");
}

std::optional<ExportChoice> askExportFile(QWidget* parent, const std::string& proposed, int language,
                                          const char* defaultSuffix)
{
    QStringList filters;
    for (const lists::ExportFilter& f : lists::exportFilters())
        filters << QString::fromUtf8(f.caption[language == 0 ? 0 : 1]) + " (" + f.patterns + ")";
    SaveFileDialog dialog(parent, lists::exportWords().qtext("@cSaveTitl", language), {}, filters,
                          QString::fromUtf8(defaultSuffix), language);
    if (!proposed.empty())
        dialog.selectFile(QString::fromStdString(proposed));
    // An accepted dialog with no file selected counts as cancelled too.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ExportChoice{dialog.filterIndex(), dialog.chosenFile()};
}

}  // namespace klv
