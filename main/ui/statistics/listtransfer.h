#pragma once
// The two-list transfer of the unit pickers: items move between a list of units to choose from
// and the list of chosen ones, one by one or all at once, with their carried data.

class QListWidget;
class QPushButton;

namespace klv {

// Moves the selected items of `from` (from the last to the first) or all of them (in order) to
// the end of `to`; then `from` gets the focus and the item at the position of the first moved
// item (or its last item) is selected.
void moveListItems(QListWidget* from, QListWidget* to, bool all);

// Add buttons are enabled while the source has items, remove buttons while the chosen list has.
void enableTransferButtons(const QListWidget* source, const QListWidget* chosen, QPushButton* add, QPushButton* addAll,
                           QPushButton* remove, QPushButton* removeAll);

}  // namespace klv
