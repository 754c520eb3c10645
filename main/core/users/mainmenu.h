// The main menu of the desktop program as the rights see it: its items in their fixed order
// (positions matter to menu.db), each with its depth and shortcut, and the rights entry each item
// answers to.
#pragma once

#include "main/core/users/menurights.h"

#include <optional>
#include <span>
#include <string_view>

namespace klv {

struct MainMenuItem {
    std::string_view name;      // the item's object name; "-" for a separator line
    int depth = 0;              // 0 a main item, 1 its sub-item, 2 an item of a sub-menu
    std::string_view shortcut;  // "" for none
};

std::span<const MainMenuItem> mainMenuItems();

// The menu's shape by item names, in the positions the rights table counts.
MenuShape mainMenuShape();

// The rights entry of a menu item: a main item without sub-items and a sub-item of a main item are
// entries themselves; an item of a sub-menu answers to the sub-item that opens it. "" for a main
// item with sub-items, a separator or a name the menu does not hold.
std::string_view menuEntryOf(std::string_view item);

// Where the rights rule of menu.db finds an entry: the main item's index and the sub-item's index
// under it (-1 for a main item itself); nullopt for a name that is no entry.
struct MenuPosition {
    int item = 0;
    int sub = -1;
};
std::optional<MenuPosition> menuEntryPosition(std::string_view entry);

}  // namespace klv
