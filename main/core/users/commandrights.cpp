/*
 * Answers whether the run's level may use a main-menu rights entry. It finds the entry's place in
 * the fixed menu, reads menu.db afresh and replays the main window's switch rule; paths and
 * windows are first mapped to their entry.
 */
#include "main/core/users/commandrights.h"

#include "main/core/users/commandpaths.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/mainmenu.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv {

bool CommandRights::allows(std::string_view entry) const
{
    // The position is looked up before the level is checked, so an unknown name throws even under
    // full access.
    const std::optional<MenuPosition> at = menuEntryPosition(entry);
    if (!at)
        throw std::logic_error("no rights entry of the main menu: " + std::string(entry));
    if (level_ == kFullAccess)
        return true;
    if (level_ < 1 || level_ > 10)
        return false;
    std::vector<MenuRightRow> rows;
    {
        Database db(shared_);
        rows = readMenuRows(db);
    }
    // The rule the main window applies to its menu, the last row of a place deciding.
    bool item = true, main = true;
    // For mnuImp at {0, 2}, switches with sub 2 set item and those with sub -1 set main; the last
    // switch of each kind decides.
    for (const MenuSwitch& s : menuRightsRule(mainMenuShape(), rows, level_)) {
        if (s.item != at->item)
            continue;
        if (s.sub == at->sub)
            item = s.enabled;
        else if (s.sub < 0)
            main = s.enabled;
    }
    return item && main;
}

bool CommandRights::allowsPath(std::string_view window, std::string_view control) const
{
    return allows(rightsEntry(window, control));
}

bool CommandRights::allowsWindow(std::string_view window) const { return allows(windowEntry(window)); }

}  // namespace klv
