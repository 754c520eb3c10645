/*
 * Moves QListWidgetItem objects between two lists with takeItem and addItem, so each item's text
 * and data move with it. TransferLists wires its four buttons to moveListItems in either direction
 * and refreshes the buttons' enabled state after every move.
 */
#include "main/ui/statistics/listtransfer.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

void moveListItems(QListWidget* from, QListWidget* to, bool all)
{
    int firstMoved = -1;
    if (all) {
        // When moving all items, row 0 counts as the first moved row whenever the list was not
        // empty.
        firstMoved = from->count() > 0 ? 0 : -1;
        while (from->count() > 0)
            to->addItem(from->takeItem(0));
    } else {
        // Going from last to first keeps the indexes of rows not yet visited valid. It leaves
        // firstMoved at the lowest selected row and appends the moved items to `to` in reverse
        // order.
        for (int i = from->count() - 1; i >= 0; --i) {
            if (!from->item(i)->isSelected())
                continue;
            firstMoved = i;
            QListWidgetItem* item = from->takeItem(i);
            // The moved item is deselected so that it does not arrive selected in the target list.
            item->setSelected(false);
            to->addItem(item);
        }
    }
    from->setFocus();
    from->clearSelection();
    if (firstMoved < 0 || from->count() == 0)
        return;
    // With 5 rows and rows 1 and 3 moved, row 1 is selected; with rows 3 and 4 moved, 3 rows
    // remain and min(3, 2) selects row 2.
    const int at = std::min(firstMoved, from->count() - 1);
    from->setCurrentRow(at);
    from->item(at)->setSelected(true);
}

TransferLists::TransferLists(const Captions& captions, QWidget* parent) : QWidget(parent)
{
    SrcList = new QListWidget(this);
    SrcList->setObjectName("SrcList");
    // Only the source list sorts, so returned items fall back into order while the chosen list
    // keeps the order of arrival.
    SrcList->setSortingEnabled(true);
    DstList = new QListWidget(this);
    DstList->setObjectName("DstList");
    for (QListWidget* l : {SrcList, DstList})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The lambda takes a reference to the member pointer, so each call fills the named button
    // field.
    const auto button = [this](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
    };
    button(btnAdd, "btnAdd", captions.add);
    button(btnAddAll, "btnAddAll", captions.addAll);
    button(btnExc, "btnExc", captions.remove);
    button(btnExcAll, "btnExcAll", captions.removeAll);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(captions.source, this), 0, 0);
    grid->addWidget(new QLabel(captions.chosen, this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto* middle = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnAddAll, btnExc, btnExcAll})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);

    connect(btnAdd, &QPushButton::clicked, this, [this] { move(SrcList, DstList, false); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { move(SrcList, DstList, true); });
    connect(btnExc, &QPushButton::clicked, this, [this] { move(DstList, SrcList, false); });
    connect(btnExcAll, &QPushButton::clicked, this, [this] { move(DstList, SrcList, true); });
    // The lists start empty, so all four buttons begin disabled.
    updateButtons();
}

void TransferLists::move(QListWidget* from, QListWidget* to, bool all)
{
    moveListItems(from, to, all);
    updateButtons();
}

void TransferLists::updateButtons()
{
    // Both add buttons depend on the source list having items, and both remove buttons depend on
    // the chosen list.
    btnAdd->setEnabled(SrcList->count() > 0);
    btnAddAll->setEnabled(SrcList->count() > 0);
    btnExc->setEnabled(DstList->count() > 0);
    btnExcAll->setEnabled(DstList->count() > 0);
}

}  // namespace klv
