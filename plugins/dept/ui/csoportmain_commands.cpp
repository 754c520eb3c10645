// TfrmCsoportMain: the commands on units and groups: new, properties, delete, bulk creation,
// finding a unit, the exchange filter.
#include "plugins/dept/ui/csoportmain.h"

#include "plugins/dept/ui/coparamdialog.h"
#include "plugins/dept/ui/csopparamdialog.h"
#include "plugins/dept/ui/extparamdialog.h"
#include "plugins/dept/ui/filldialog.h"
#include "plugins/dept/ui/pinparamdialog.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

namespace klv::dept {

// ---- commands -------------------------------------------------------------------------------

std::unique_ptr<UnitParamDialog> TfrmCsoportMain::unitDialog()
{
    // Both unit dialogs and the extension dialog get the same context, built once from the
    // settings; the shown kind picks the dialog.
    const UnitDialogContext ctx = unitDialogContext(s_);
    switch (s_.unitKind) {
    case UnitKind::Pins:
        return std::make_unique<TfrmPinParam>(ctx, this);
    case UnitKind::Trunks:
        return std::make_unique<TfrmCoParam>(ctx, this);
    // Extensions leaves the switch, so the extension dialog is the result after it.
    case UnitKind::Extensions:
        break;
    }
    return std::make_unique<TfrmExtParam>(ctx, this);
}

// With the list focused, a new unit is made in the unit dialog of the shown kind, seeded with the
// selected group's code (or nothing when no group is selected). With the tree focused, a new group
// is made under the selected group's code, or "" when none is selected. After acceptance the tree
// is rebuilt and the stored code is selected.
void TfrmCsoportMain::mnuNewClick()
{
    const auto group = tv_->selectedCode();
    UnitDialogContext ctx = unitDialogContext(s_);
    if (listFocus_) {
        std::unique_ptr<UnitParamDialog> dialog = unitDialog();
        dialog->setUnits(group ? std::vector<std::string>{*group} : std::vector<std::string>{}, true, false);
        if (dialog->exec() == QDialog::Accepted)
            refreshAfterUnitChange();
        return;
    }
    TfrmCsopParam dialog(ctx, s_.site.defSzolg, group.value_or(""), true, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // If rebuilding fails, the error is shown, the previous tree is kept, and the tree is still
    // redrawn with the new code selected.
    try {
        Database site(s_.siteDataPath);
        tree_ = buildGroupTree(site, s_.unitKind);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    showSortedTree(dialog.storedCode());
}

// With the list focused, the chosen units' keys and row ids are gathered in the same order, giving
// the dialog parallel vectors. More than one key opens it for several units at once. With the tree
// focused, the selected group's dialog is used instead.
void TfrmCsoportMain::mnuPropClick()
{
    UnitDialogContext ctx = unitDialogContext(s_);
    if (listFocus_) {
        const std::vector<ChosenUnit> chosen = chosenUnits();
        // With no unit chosen, no dialog opens.
        if (chosen.empty())
            return;
        std::vector<std::string> keys;
        std::vector<int64_t> rows;
        for (const ChosenUnit& c : chosen) {
            keys.push_back(c.key);
            rows.push_back(c.rowId);
        }
        std::unique_ptr<UnitParamDialog> dialog = unitDialog();
        dialog->setUnits(keys, false, keys.size() > 1, rows);
        if (dialog->exec() == QDialog::Accepted) {
            refreshAfterUnitChange();
            // The first chosen key is selected again after the list is refreshed; keys is never
            // empty here.
            selectUnit(keys.front());
        }
        return;
    }
    const auto group = tv_->selectedCode();
    if (!group)
        return;
    // The dialog's result is not checked, so the tree is rebuilt and redrawn after both accept and
    // cancel.
    TfrmCsopParam dialog(ctx, s_.site.defSzolg, *group, false, this);
    dialog.exec();
    try {
        Database site(s_.siteDataPath);
        tree_ = buildGroupTree(site, s_.unitKind);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    showSortedTree(*group);
}

void TfrmCsoportMain::mnuDelClick()
{
    // No is the default button, so only an explicit Yes deletes anything.
    if (notify(word("@cDelConf"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No,
               word("@cDelCapt"))
        != MsgButton::Yes)
        return;
    try {
        Database site(s_.siteDataPath);
        if (listFocus_) {
            // The list is refreshed before the warning, so it already reflects the deletion while
            // the message is open.
            const std::vector<ChosenUnit> gone = deleteUnits(site, s_.unitKind, chosenUnits());
            refreshAfterUnitChange();
            if (!gone.empty()) {
                std::string units;
                for (const ChosenUnit& unit : gone)
                    units += (units.empty() ? "" : ", ") + (unit.key.empty() ? "\"" + unit.name + "\"" : unit.key);
                showWarning(word("@cUnitsGone") + units);
            }
            return;
        }
        const auto group = tv_->selectedCode();
        // With no group selected, or when deleteGroup returns false, the tree is left as it is.
        if (!group || !deleteGroup(site, *group))
            return;
        tree_ = buildGroupTree(site, s_.unitKind);
    } catch (const std::exception& e) {
        showError(e.what());
        // After a failure the tree is not redrawn.
        return;
    }
    // Nothing is asked to be selected after a group is deleted.
    showSortedTree({});
}

void TfrmCsoportMain::mnuFillClick()
{
    TfrmFill dialog(s_.languageIndex, s_.siteId, s_.unitKind, s_.siteDataPath, s_.sharedDataPath, this);
    // The list is refreshed only when the fill dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        refreshAfterUnitChange();
}

// The search runs in the site database. If it fails, the error is shown and the selection and list
// stay as they were.
void TfrmCsoportMain::btnFindClick()
{
    const std::string text = edFind_->text().toStdString();
    std::optional<FoundUnit> found;
    try {
        Database site(s_.siteDataPath);
        found = findUnit(site, s_.unitKind, text);
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    // When nothing is found, an empty code is passed to the tree.
    tv_->selectCode(found ? found->group : std::string());
    // Marking the list stale forces a refill even when the found unit sits in the group already
    // shown.
    listStale_ = true;
    FillUnitList();
    if (found)
        selectUnit(found->key);
}

void TfrmCsoportMain::cbFilterChange()
{
    const std::string name = cbFilter_->currentText().toStdString();
    // The kNoExchangeFilter item only clears the node filter to -1. Any other name replaces the
    // whole site defaults with those stored under it. A name that is not found leaves the settings
    // unchanged.
    if (name == kNoExchangeFilter) {
        s_.site.nodeFilter = -1;
    } else {
        try {
            Database shared(s_.sharedDataPath);
            if (auto site = siteDefaultsByName(shared, name))
                s_.site = *site;
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    // The list is refilled in every case, even after an error.
    listStale_ = true;
    FillUnitList();
}

}  // namespace klv::dept
