/*
 * Moves the saved lists of an earlier version, found in the site folder's "LST" folder, into
 * stores of their own. A modal progress dialog is shown while lists::moveOldLists runs, and it
 * reports its done and total counts through a callback. Afterwards the renamed lists and the lists
 * that stayed in place are gathered into one warning text, and nothing is shown when both are
 * empty. An exception thrown while searching, moving or showing ends in an error message and does
 * not leave the function.
 */
#include "main/ui/lists/oldlistsmove.h"

#include "main/core/lists/oldliststore.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QApplication>
#include <QProgressDialog>

namespace klv {

const WordTable& oldListsMoveWords()
{
    static const WordTable words{
        {"@cMoveCaption", "Mentett listák áthelyezése", "Moving saved lists", "Mutarea listelor salvate"},
        {"@cMoveText", "A korábbi változat mentett listái saját tárolóba kerülnek: %1 / %2",
         "The saved lists of an earlier version get stores of their own: %1 / %2",
         "Listele salvate ale unei versiuni anterioare primesc depozite proprii: %1 / %2"},
        {"@cMoveRenamed",
         "Más néven áthelyezett listák:", "Lists moved under another name:", "Liste mutate sub alt nume:"},
        {"@cMoveFailed",
         "A régi helyükön maradt listák:", "Lists left where they were:", "Liste rămase în locul lor vechi:"},
    };
    return words;
}

void moveOldSavedLists(const std::string& siteFolder, int language, QWidget* parent)
{
    const WordTable& w = oldListsMoveWords();
    try {
        // The folder is looked up regardless of letter case; without it there is nothing to move
        // and the function returns silently.
        const auto lst = paths::findCaseInsensitive(siteFolder, "LST");
        if (!lst)
            return;
        lists::OldListStore old(*lst);
        if (!old.hasLists())
            return;
        BusyCursor busy;
        QProgressDialog progress(parent);
        progress.setObjectName("frmListMove");
        progress.setWindowTitle(w.qtext("@cMoveCaption", language));
        // With no cancel button the move cannot be stopped partway.
        progress.setCancelButton(nullptr);
        progress.setWindowModality(Qt::ApplicationModal);
        // A minimum duration of 0 shows the dialog at once rather than after the usual delay.
        progress.setMinimumDuration(0);
        // The move runs on the GUI thread, so processing events after each step is what lets the
        // modal dialog repaint.
        const auto show = [&](size_t done, size_t total) {
            progress.setMaximum(static_cast<int>(total));
            progress.setValue(static_cast<int>(done));
            progress.setLabelText(w.qtext("@cMoveText", language).arg(done).arg(total));
            QApplication::processEvents();
        };
        // With a maximum of 0 the bar shows a busy indicator until the first real total arrives.
        show(0, 0);
        const lists::OldListsMove moved = lists::moveOldLists(old, show);
        progress.close();
        std::string told;
        if (!moved.renamed.empty()) {
            told += w.text("@cMoveRenamed", language);
            for (const auto& [from, to] : moved.renamed)
                told += "\n" + from + " -> " + to;
        }
        if (!moved.errors.empty()) {
            // The blank line is inserted only when the renamed section comes first, so a text with
            // failures alone starts with its own heading.
            told += (told.empty() ? "" : "\n\n") + w.text("@cMoveFailed", language);
            for (const std::string& error : moved.errors)
                told += "\n" + error;
        }
        if (!told.empty())
            showWarning(told, w.text("@cMoveCaption", language));
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

}  // namespace klv
