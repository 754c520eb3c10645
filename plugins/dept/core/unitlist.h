#pragma once
// The unit list of the structure window: the current units of one kind filed under one group,
// their texts for the list's views, its ordering and searching, finding a unit anywhere, and
// deleting units.

#include "platform/rules/shownunits.h"
#include "plugins/dept/core/unitkind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

enum class UnitIcon { Extension = 0, Pin = 1, Trunk = 2, IdleExtension = 3 };

// One row of the list (the old TUnitRec): key, name and the further columns as the fields'
// texts: extensions price multiplier, address, pay mode, subscription; PIN codes personal
// number, price multiplier, address, pay mode; trunk lines mode, minimum time, time deduction,
// maximum time, subscription.
struct UnitRow {
    std::string key;
    std::string name;
    std::vector<std::string> cols;
    UnitIcon icon = UnitIcon::Extension;
    int64_t rowId = 0;  // of the row shown: an older site may hold a unit's current version twice

    // Key, name and the further columns: 6 for extensions and PIN codes, 7 for trunk lines.
    int colCount() const { return 2 + static_cast<int>(cols.size()); }
    // Column 0 the key, 1 the name, then the further columns; "" beyond the row's columns.
    const std::string& column(int index) const;
};

struct UnitListQuery {
    UnitKind kind = UnitKind::Extensions;
    std::string group;    // "" for the default group: units with a blank group field
    int nodeFilter = -1;  // extensions and PIN codes of this node only; -1 every node
    int extWatch = 0;     // days after its last call an extension counts as idle
    DateTime now;
};

// The current versions (Valid 3000-01-01) of the group's units, ordered by key.
std::vector<UnitRow> unitList(Database& site, const UnitListQuery& query);

// The texts a word table gives the coded values of the list.
struct UnitWords {
    std::vector<std::string> payModes;  // "@cFizmod": cash, transfer, cheque
    std::vector<std::string> useModes;  // "@cUzmod": estimated, measured
};

// The pay-mode word of a letter: transfer for "A", cheque for "C", cash for anything else.
std::string payModeWord(const std::string& letter, const UnitWords& words);
// The cells after the key in the details view: extensions name, price multiplier, address,
// pay mode, subscription; PIN codes name, personal number, price multiplier, address, pay mode;
// trunk lines phone number, mode, minimum time, time deduction, maximum time ("h:mm:ss"),
// subscription.
std::vector<std::string> detailCells(const UnitRow& row, UnitKind kind, const UnitWords& words);

enum class UnitView { LargeIcons = 0, SmallIcons = 1, List = 2, Details = 3 };
// The item caption of a view: the key in the details view, "[key]" and the name on a second
// line for large icons, "[key] name" otherwise.
std::string itemCaption(const UnitRow& row, UnitView view);

// Ordering by a column's text, as the system's locale compares texts, case-sensitive, times
// sign (1 or -1). A further column counts only where both rows have it.
int compareUnits(const UnitRow& a, const UnitRow& b, int column, int sign);

// The first row from `start` on whose name begins with `typed` (compared in upper case),
// wrapping to the top when `wrap` is set; every row is looked at once. -1 when none.
int findByNamePrefix(const std::vector<UnitRow>& rows, const std::string& typed, int start, bool wrap);

// The first row of the kind's table (every version, table order) whose key or name holds
// `text`: its group ("" for none) and key.
struct FoundUnit {
    std::string group;
    std::string key;
};
std::optional<FoundUnit> findUnit(Database& site, UnitKind kind, const std::string& text);

// A unit chosen in the list: its key, the row shown, the name shown (platform/rules/shownunits.h).
using ChosenUnit = ShownUnit;

// Deletes each chosen unit by the row the list showed for it (deleteShownUnits): every version of
// the unit, or of a doubled unit the row chosen alone; one no longer found so is left as it is and
// returned. One transaction.
std::vector<ChosenUnit> deleteUnits(Database& site, UnitKind kind, const std::vector<ChosenUnit>& units);

}  // namespace klv::dept
