#include "main/ui/statistics/listtransfer.h"

#include <QListWidget>
#include <QPushButton>

namespace klv {

void moveListItems(QListWidget* from, QListWidget* to, bool all)
{
    int firstMoved = -1;
    if (all) {
        firstMoved = from->count() > 0 ? 0 : -1;
        while (from->count() > 0)
            to->addItem(from->takeItem(0));
    } else {
        for (int i = from->count() - 1; i >= 0; --i) {
            if (!from->item(i)->isSelected())
                continue;
            firstMoved = i;
            QListWidgetItem* item = from->takeItem(i);
            item->setSelected(false);
            to->addItem(item);
        }
    }
    from->setFocus();
    from->clearSelection();
    if (firstMoved < 0 || from->count() == 0)
        return;
    const int at = std::min(firstMoved, from->count() - 1);
    from->setCurrentRow(at);
    from->item(at)->setSelected(true);
}

void enableTransferButtons(const QListWidget* source, const QListWidget* chosen, QPushButton* add, QPushButton* addAll,
                           QPushButton* remove, QPushButton* removeAll)
{
    add->setEnabled(source->count() > 0);
    addAll->setEnabled(source->count() > 0);
    remove->setEnabled(chosen->count() > 0);
    removeAll->setEnabled(chosen->count() > 0);
}

}  // namespace klv
