#pragma once
// The save dialog of the windows: the toolkit's own file dialog (named "SaveDialog1"), so that it
// looks the same on every desktop and can be answered by its fields. A typed name gets the
// ending of the chosen format when it has none of that format's endings, so that what is saved
// in a format also carries its ending; a name the dialog could not take as one file (a double
// quote, which it reads as several names, or a name longer than the file system allows) is
// refused with a message that says why, and the dialog stays open.

#include "platform/words/language.h"

#include <QFileDialog>
#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace klv {

class SaveFileDialog : public QFileDialog {
public:
    // filters as the toolkit takes them: "Excel worksheet (*.xls)", ...; the first is chosen.
    // fallbackEnding: the ending given when the chosen filter names none (empty: none).
    SaveFileDialog(QWidget* parent, const QString& title, const QString& folder, const QStringList& filters,
                   const QString& fallbackEnding = {}, int language = currentLanguage());

    // The chosen filter, 1 for the first.
    int filterIndex() const;
    // The file chosen once the dialog was accepted.
    std::string chosenFile() const;

protected:
    void accept() override;

private:
    QStringList filters_;
    QString fallbackEnding_;
    int language_;
};

// The file chosen to save into, or nullopt when cancelled. folder: where the dialog opens
// (empty: the current folder); filter: filters separated by ";;"; defaultSuffix: the ending
// added when the chosen filter names none and none is typed (empty: none).
std::optional<std::string> askSaveFile(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix = {});

}  // namespace klv
