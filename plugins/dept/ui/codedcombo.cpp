/*
 * Fills combo boxes with text and code pairs, selects an item by its code and reads the chosen
 * code back. A freshly filled combo has nothing chosen, so chosenCode returns nullopt until an
 * item is picked.
 */
#include "plugins/dept/ui/codedcombo.h"

namespace klv::dept {

void fillCoded(QComboBox* combo, const std::vector<CodedItem>& items)
{
    // Keeps clearing and refilling from emitting index-change signals.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const CodedItem& i : items)
        combo->addItem(QString::fromStdString(i.text), QString::fromStdString(i.code));
    combo->setCurrentIndex(-1);
}

void selectCode(QComboBox* combo, const std::string& code)
{
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemData(i).toString().toStdString() == code) {
            combo->setCurrentIndex(i);
            return;
        }
}

std::optional<std::string> chosenCode(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return std::nullopt;
    return combo->currentData().toString().toStdString();
}

}  // namespace klv::dept
