// TSpeedOutLst: the chooser of the outgoing lists behind the main window's tool button: one
// button per list kind, each running the main menu's command; the chooser stays open under the
// list window it opened.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;

namespace klv {

class WordTable;

class TSpeedOutLst : public QDialog {
    Q_OBJECT

public:
    // command(button, name) runs, for the button of that object name, the main menu command of
    // that name ("mnuCoRep" ...); available(button, name) tells whether the button is offered.
    using Command = std::function<void(const char* button, const char* command)>;
    using Available = std::function<bool(const char* button, const char* command)>;
    TSpeedOutLst(int languageIndex, Command command, const Available& available, QWidget* parent = nullptr);
};

const WordTable& outgoingListChooserWords();

}  // namespace klv
