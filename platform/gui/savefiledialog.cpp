/*
 * SaveFileDialog is a non-native QFileDialog in save mode. Its accept override turns the typed
 * name into a final path through saveTarget, using the chosen filter's endings and the fallback
 * ending. It refuses problem names with a message in language_ and asks before replacing an
 * existing file. askSaveChoice builds a dialog from a SaveRequest and returns the file with the
 * filter's 1-based index; askSaveFile is the simpler form, with filters joined by ";;".
 */
#include "platform/gui/savefiledialog.h"

#include "platform/fs/typedfilename.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>

namespace klv {

namespace {

// Each message carries its Hungarian, English and Romanian texts; the dialog's language_ selects
// among them.
const WordTable& dialogWords()
{
    static const WordTable words{
        {"@cNameQuote",
         "A fájl neve nem tartalmazhat idézőjelet (\"): a mentés ablaka az idézőjelek közti részeket külön "
         "fájlnevekként olvasná.",
         "A file name cannot hold a double quote (\"): the save dialog would read the parts in quotes as "
         "separate file names.",
         "Numele fișierului nu poate conține ghilimele (\"): fereastra de salvare ar citi părțile dintre ghilimele "
         "ca nume de fișiere separate."},
        {"@cNameLong",
         "A fájl neve túl hosszú: %1 bájt, a fájlrendszer legfeljebb %2 bájtot enged (egy ékezetes betű két "
         "bájt).",
         "The file name is too long: %1 bytes, where the file system allows at most %2 (an accented letter takes "
         "two).",
         "Numele fișierului este prea lung: %1 octeți, sistemul de fișiere permite cel mult %2 (o literă cu "
         "diacritice ocupă doi)."},
        {"@cNoFolder", "A mappa nem létezik: %1", "The folder does not exist: %1", "Dosarul nu există: %1"},
        {"@cReplace", "%1 már létezik.\nSzeretné lecserélni?", "%1 already exists.\nDo you want to replace it?",
         "%1 există deja.\nDoriți să îl înlocuiți?"},
    };
    return words;
}

// Replaces only the first occurrence of mark, and returns text without the mark unchanged.
// Example: ("%1 already exists.", "%1", "/tmp/a.csv") gives "/tmp/a.csv already exists.".
std::string withMark(std::string text, const std::string& mark, const std::string& value)
{
    if (const size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QStringList& filters,
                               const QString& fallbackEnding, int language)
    : QFileDialog(parent, title, folder), filters_(filters), fallbackEnding_(fallbackEnding), language_(language)
{
    setObjectName("SaveDialog1");
    // The accept override and the fileNameEdit child it reads exist only in the widget dialog, not
    // in a native one.
    setOption(QFileDialog::DontUseNativeDialog);
    // The question is asked below, about the file that is written.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // With no filters none are set, and filterIndex then reports 1.
    if (!filters_.isEmpty()) {
        setNameFilters(filters_);
        selectNameFilter(filters_.front());
    }
}

int SaveFileDialog::filterIndex() const
{
    // indexOf gives -1 when the selected filter is not in filters_; clamping to 0 makes that 1.
    // Example: with the third filter selected, 2 + 1 = 3.
    return static_cast<int>(std::max<qsizetype>(0, filters_.indexOf(selectedNameFilter()))) + 1;
}

void SaveFileDialog::selectFilterIndex(int index)
{
    // Out-of-range indexes, including 0, are ignored and the current filter stays.
    if (index >= 1 && index <= filters_.size())
        selectNameFilter(filters_[index - 1]);
}

std::string SaveFileDialog::chosenFile() const
{
    const QStringList files = selectedFiles();
    // Empty when nothing is selected; askSaveChoice checks selectedFiles before calling this.
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

void SaveFileDialog::setReplaceQuestion(std::string text, std::string caption)
{
    replaceText_ = std::move(text);
    replaceCaption_ = std::move(caption);
}

void SaveFileDialog::accept()
{
    // Without a fileNameEdit child the typed text is empty, so the dialog's own accept runs.
    auto* nameEdit = findChild<QLineEdit*>("fileNameEdit");
    const QString typed = nameEdit ? nameEdit->text() : QString();
    // An empty name or a folder: the dialog's own way (it opens the folder).
    if (typed.isEmpty() || QFileInfo(directory(), typed).isDir()) {
        QFileDialog::accept();
        return;
    }
    const std::vector<std::string> endings = filterEndings(selectedNameFilter().toStdString());
    const SaveTarget target = saveTarget(directory().absolutePath().toStdString(), typed.toStdString(), endings,
                                         fallbackEnding_.toStdString());
    // Each problem shows its warning and returns without accepting, which keeps the dialog open
    // for another name.
    switch (target.problem) {
    case TypedNameProblem::Quote:
        showWarning(dialogWords().text("@cNameQuote", language_));
        return;
    case TypedNameProblem::TooLong: {
        // %1 is filled first with the byte length of the path's last part; %2 then gets the
        // longest name that the target's folder allows.
        const std::string text =
            withMark(dialogWords().text("@cNameLong", language_), "%1", std::to_string(lastPartBytes(target.path)));
        showWarning(withMark(text, "%2",
                             std::to_string(longestFileName(
                                 QFileInfo(QString::fromStdString(target.path)).absolutePath().toStdString()))));
        return;
    }
    case TypedNameProblem::NoFolder:
        showWarning(withMark(dialogWords().text("@cNoFolder", language_), "%1",
                             QFileInfo(QString::fromStdString(target.path)).absolutePath().toStdString()));
        return;
    case TypedNameProblem::None:
        break;
    }
    const QFileInfo file(QString::fromStdString(target.path));
    // A folder at the target path is not asked about.
    if (file.exists() && !file.isDir()) {
        const std::string question = replaceText_.empty() ? dialogWords().text("@cReplace", language_) : replaceText_;
        // Answering No returns with the dialog still open. The caption is the dialog's title
        // unless the window supplied its own question.
        if (!askYesNo(withMark(question, "%1", target.path), false,
                      replaceText_.empty() ? windowTitle().toStdString() : replaceCaption_))
            return;
    }
    // Writes the full target path, with any ending added, back into the name field, so the base
    // accept takes that path rather than the typed one.
    if (nameEdit)
        nameEdit->setText(QString::fromStdString(target.path));
    QFileDialog::accept();
}

std::optional<SaveChoice> askSaveChoice(QWidget* parent, const SaveRequest& request)
{
    SaveFileDialog dialog(parent, request.title, request.folder, request.filters, request.fallbackEnding);
    if (!request.objectName.isEmpty())
        dialog.setObjectName(request.objectName);
    dialog.selectFilterIndex(request.filterIndex);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (!request.replaceText.empty())
        dialog.setReplaceQuestion(request.replaceText, request.replaceCaption);
    // An accepted dialog with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return SaveChoice{dialog.chosenFile(), dialog.filterIndex()};
}

std::optional<std::string> askSaveFile(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix)
{
    SaveRequest request;
    request.title = title;
    request.folder = folder;
    // "CSV (*.csv);;All files (*)" gives two filters. An empty filter gives none, since splitting
    // an empty string would give one empty entry.
    request.filters = filter.isEmpty() ? QStringList() : filter.split(";;");
    request.fallbackEnding = defaultSuffix;
    const std::optional<SaveChoice> chosen = askSaveChoice(parent, request);
    if (!chosen)
        return std::nullopt;
    return chosen->file;
}

}  // namespace klv
