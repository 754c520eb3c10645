/*
 * Builds a dialog holding one push button per outgoing list kind, each paired with a main-menu
 * command name, and a close button that accepts the dialog. The caller's available function
 * decides for each pair whether its button is enabled, and a click calls command with the button's
 * object name and the command name. Button texts come from the word table in the chosen language.
 */
#include "main/ui/lists/outgoinglistchooser.h"

#include "platform/words/wordtable.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& outgoingListChooserWords()
{
    static const WordTable table{
        {"%Form%", "Kimenő listák", "Outgoing reports", ""},
        {"btnCo", "Fövonal", "CO lines", ""},
        {"btnExt", "Mellék", "Extensions", ""},
        {"btnDept", "Költséghely", "Departments", ""},
        {"btnPin", "Pinkód", "PIN", ""},
        {"btnAcc", "Témakód", "Account", ""},
        {"btnFilt", "Szürt", "Filtered", ""},
        {"btnClose", "Bezár", "&Close", ""},
    };
    return table;
}

TSpeedOutLst::TSpeedOutLst(int languageIndex, Command command, const Available& available, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("SpeedOutLst");
    auto* layout = new QVBoxLayout(this);
    // The object names are also the word table's keys, so renaming a button here needs the same
    // key in the table.
    const std::pair<const char*, const char*> buttons[] = {
        {"btnCo", "mnuCoRep"},   {"btnExt", "mnuExtRep"}, {"btnDept", "mnuDeptRep"},
        {"btnPin", "mnuPINRep"}, {"btnAcc", "mnuAccRep"}, {"btnFilt", "mnuFiltRep"},
    };
    for (const auto& [name, menuCommand] : buttons) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setMinimumWidth(180);
        b->setEnabled(available(name, menuCommand));
        // These are pointers to string literals, which outlive the constructor, so copying them
        // into the click lambda stays valid after the local array is gone.
        const char* button = name;
        const char* target = menuCommand;
        connect(b, &QPushButton::clicked, this, [command, button, target] { command(button, target); });
        layout->addWidget(b);
    }
    auto* close = new QPushButton(this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addSpacing(8);
    layout->addWidget(close);
    // Texts are applied last, once every named child exists.
    outgoingListChooserWords().apply(this, languageIndex);
}

}  // namespace klv
