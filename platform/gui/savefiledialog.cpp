#include "platform/gui/savefiledialog.h"

#include "platform/fs/typedfilename.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QFileInfo>
#include <QLineEdit>

namespace klv {

namespace {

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
    };
    return words;
}

}  // namespace

SaveFileDialog::SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QStringList& filters,
                               const QString& fallbackEnding, int language)
    : QFileDialog(parent, title, folder), filters_(filters), fallbackEnding_(fallbackEnding), language_(language)
{
    setObjectName("SaveDialog1");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    if (!filters_.isEmpty()) {
        setNameFilters(filters_);
        selectNameFilter(filters_.front());
    }
}

int SaveFileDialog::filterIndex() const
{
    return static_cast<int>(std::max<qsizetype>(0, filters_.indexOf(selectedNameFilter()))) + 1;
}

std::string SaveFileDialog::chosenFile() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? std::string() : files.front().toStdString();
}

void SaveFileDialog::accept()
{
    auto* nameEdit = findChild<QLineEdit*>("fileNameEdit");
    const QString typed = nameEdit ? nameEdit->text() : QString();
    const QFileInfo target(directory(), typed);
    // An empty name or a folder: the dialog's own way (it opens the folder).
    if (typed.isEmpty() || target.isDir()) {
        QFileDialog::accept();
        return;
    }
    std::vector<std::string> endings = filterEndings(selectedNameFilter().toStdString());
    if (endings.empty() && !fallbackEnding_.isEmpty())
        endings.push_back(fallbackEnding_.toStdString());
    const std::string named = withFormatEnding(typed.toStdString(), endings);
    const std::string folder = QFileInfo(target.absolutePath()).isDir() ? target.absolutePath().toStdString()
                                                                        : directory().absolutePath().toStdString();
    const size_t nameMax = longestFileName(folder);
    switch (typedNameProblem(named, nameMax)) {
    case TypedNameProblem::Quote:
        showWarning(dialogWords().text("@cNameQuote", language_));
        return;
    case TypedNameProblem::TooLong: {
        std::string text = dialogWords().text("@cNameLong", language_);
        text.replace(text.find("%1"), 2, std::to_string(lastPartBytes(named)));
        text.replace(text.find("%2"), 2, std::to_string(nameMax));
        showWarning(text);
        return;
    }
    case TypedNameProblem::None:
        break;
    }
    if (nameEdit && named != typed.toStdString())
        nameEdit->setText(QString::fromStdString(named));
    QFileDialog::accept();
}

std::optional<std::string> askSaveFile(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix)
{
    SaveFileDialog dialog(parent, title, folder, filter.isEmpty() ? QStringList() : filter.split(";;"), defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.chosenFile();
}

}  // namespace klv
