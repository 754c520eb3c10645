#pragma once
// The two-list transfer of the unit pickers: a list of units to choose from and the list of
// chosen ones, with buttons that move items one by one or all at once, carried data and all.

#include <QWidget>

class QListWidget;
class QPushButton;
class QString;

namespace klv {

// Moves the selected items of `from` (from the last to the first) or all of them (in order) to
// the end of `to`; then `from` gets the focus and the item at the position of the first moved
// item (or its last item) is selected.
void moveListItems(QListWidget* from, QListWidget* to, bool all);

// SrcList (sorted) and DstList (in the order chosen) with btnAdd, btnAddAll, btnExc and
// btnExcAll between them; add buttons are enabled while the source has items, remove buttons
// while the chosen list has.
class TransferLists : public QWidget {
    Q_OBJECT
public:
    struct Captions {
        QString source, chosen, add, addAll, remove, removeAll;
    };
    TransferLists(const Captions& captions, QWidget* parent = nullptr);

    QListWidget* source() const { return SrcList; }
    QListWidget* chosen() const { return DstList; }
    // After the lists were filled or emptied from outside.
    void updateButtons();

private:
    void move(QListWidget* from, QListWidget* to, bool all);

    QListWidget* SrcList;
    QListWidget* DstList;
    QPushButton* btnAdd;
    QPushButton* btnAddAll;
    QPushButton* btnExc;
    QPushButton* btnExcAll;
};

}  // namespace klv
