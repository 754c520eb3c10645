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
    // command(name) runs the main menu command of that name ("mnuCoRep" ...); available(name)
    // tells whether the program has it.
    TSpeedOutLst(int languageIndex, std::function<void(const char*)> command,
                 const std::function<bool(const char*)>& available, QWidget* parent = nullptr);
};

const WordTable& outgoingListChooserWords();

}  // namespace klv
