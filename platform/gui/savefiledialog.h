#pragma once
// The save dialog of the programs: the toolkit's own file dialog (named "SaveDialog1" unless the
// window names it), so that it looks the same on every desktop and can be answered by its fields.
// Every window that asks for a file to save into asks through it, so one rule holds for all:
// - the chosen format decides the ending: a typed name gets the format's ending unless it ends in
//   one of them already ("fontos.v1" with csv chosen is "fontos.v1.csv"); a format that names no
//   ending ("all files") gives the fallback ending only to a name without any;
// - a name the dialog cannot take as one file is refused with a message that says why (a double
//   quote, which it reads as several names; a name longer than the file system allows; a folder
//   that does not exist), and the dialog stays open;
// - an existing file is replaced only after a question (in the window's own words where it has
//   them); No keeps the dialog open for another name.
// The window then writes the chosen format (filterIndex) into the chosen file.

#include "platform/words/language.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

class QWidget;

namespace klv {

class SaveFileDialog : public QFileDialog {
public:
    // filters as the toolkit takes them: "Excel worksheet (*.xls)", ...; the first is chosen.
    // fallbackEnding: the ending of a name without one when the chosen filter names none.
    SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QStringList& filters,
                   const QString& fallbackEnding = {}, int language = currentLanguage());

    // The chosen filter, 1 for the first.
    int filterIndex() const;
    void selectFilterIndex(int index);
    // The file chosen once the dialog was accepted.
    std::string chosenFile() const;
    // The question asked before an existing file is replaced: "%1" in text stands for its path.
    void setReplaceQuestion(std::string text, std::string caption);

protected:
    void accept() override;

private:
    QStringList filters_;
    QString fallbackEnding_;
    int language_;
    std::string replaceText_;
    std::string replaceCaption_;
};

struct SaveChoice {
    std::string file;
    int filterIndex = 1;  // 1 for the first filter
};

struct SaveRequest {
    QString title;
    QString folder;           // where the dialog opens; empty: the current folder
    QStringList filters;      // as SaveFileDialog takes them
    int filterIndex = 1;      // the filter chosen as the dialog opens
    QString proposedName;     // the name the dialog proposes
    QString fallbackEnding;   // as SaveFileDialog takes it
    QString objectName;       // the window's name of the dialog; empty: "SaveDialog1"
    std::string replaceText;  // the window's own question before a file is replaced ("%1": the path)
    std::string replaceCaption;
};

// The file and format chosen to save into, or nullopt when cancelled.
std::optional<SaveChoice> askSaveChoice(QWidget* parent, const SaveRequest& request);

// The file chosen to save into, or nullopt when cancelled. folder: where the dialog opens
// (empty: the current folder); filter: filters separated by ";;"; defaultSuffix: the ending
// added when the chosen filter names none and none is typed (empty: none).
std::optional<std::string> askSaveFile(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix = {});

}  // namespace klv
