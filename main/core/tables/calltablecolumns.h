// The columns of the monthly call table editor: which fields it shows, their titles, widths
// and texts. START shows as "hh:mm", DUR as "hh:mm:ss" (a time of day: 25 hours shows 01:00:00);
// both take a time of day when edited, and a text that is none stores 0 after a message.
#pragma once

#include "platform/grid/storetablemodel.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv {

// "hh:mm:ss" or "hh:mm" with hours 0-23: the seconds of the day; nullopt for anything else.
std::optional<int> timeOfDaySeconds(std::string_view text);
// Seconds as a time of day: "hh:mm" or "hh:mm:ss", taken modulo a day.
std::string secondsAsTimeOfDay(int64_t seconds, bool withSeconds);
// A price with two decimals ("0.50", "0.00").
std::string priceText(double value);

// The message of a time that is none, in Hungarian and in the language of the index.
inline constexpr const char* kBadTimeText = "Hibás idő megadás !!!";
std::string badTimeText(int languageIndex);

// The editor's columns in their order, with the titles of the language. With pinMask the PIN
// column shows "********" for a PIN and cannot be edited.
std::vector<GridColumn> callTableColumns(int languageIndex, bool pinMask);

// The first cell after row `from` (from -1: from the first row) whose text contains `text`
// (exact case), row by row and field by field; nullopt when none.
std::optional<std::pair<int, int>> findCell(const StoreTableModel& model, int from, const std::string& text);

}  // namespace klv
