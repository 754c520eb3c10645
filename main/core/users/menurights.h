// Menu rights: menu.db of the shared data folder holds one row per entry of the main menu with
// one Boolean column per access level ("1" to "10"). An entry is a main item without sub-items,
// or a sub-item (not a separator) of a main item; SubItem is its one-based position under the
// main item, separators counted, and 0 for a main item itself.
#pragma once

#include "platform/rights/rightproof.h"

#include <array>
#include <string>
#include <vector>

namespace klv {

class Database;

inline constexpr const char* kMenuTable = "menu.db";
inline constexpr const char* kMenuSeparator = "-";

// The captions of the main menu: per main item the captions of its sub-items ("-" a separator).
struct MenuShape {
    struct Main {
        std::string caption;
        std::vector<std::string> subs;
    };
    std::vector<Main> mains;
};

struct MenuRightRow {
    int item = 0;
    int subItem = 0;
    std::array<bool, 10> levels{};  // levels[0] is level 1
};

// One enabled state that the rights give: sub-item `sub` (0-based) of main item `item`, or the
// main item itself when sub is -1.
struct MenuSwitch {
    int item = 0;
    int sub = -1;
    bool enabled = false;
    bool operator==(const MenuSwitch&) const = default;
};

// Number of rights entries of the menu.
int menuEntryCount(const MenuShape& shape);
// The rows of a rebuilt table: one per entry in menu order, every level allowed.
std::vector<MenuRightRow> defaultMenuRows(const MenuShape& shape);
// The rule the main window applies at each activation for a level 1..10, row by row in table
// order; rows that name no main item are skipped. Other levels give nothing.
std::vector<MenuSwitch> menuRightsRule(const MenuShape& shape, const std::vector<MenuRightRow>& rows, int level);
// A caption without its first "&".
std::string withoutAccelerator(std::string caption);

// Table access (throws DbError).
void createMenuTable(Database& db);
std::vector<MenuRightRow> readMenuRows(Database& db);
// Empties the table and writes the rows of defaultMenuRows, in one transaction.
void rebuildMenuTable(RightProof<rights::PasswSet>, Database& db, const MenuShape& shape);
// When the row count differs from the entry count, rebuilds the table; true when it did.
bool syncMenuTable(RightProof<rights::PasswSet>, Database& db, const MenuShape& shape);
// Writes one level of one row, found by its table position (0-based, table order).
void setMenuRight(RightProof<rights::PasswSet>, Database& db, int rowIndex, int level, bool allowed);

}  // namespace klv
