#pragma once
// HTML option lists of the query form, the preferences page and the administration forms.
// Codes and names come from tables and are escaped here.

#include "web/core/sites.h"

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

// Positions 1..17 of a result column, and the rows-per-page choices; each followed by eleven
// blanks that SelectNthOption's insertion takes up.
std::string positionOptions();
std::string rowsPerPageOptions();
// The rows-per-page choice (1..5) for a stored number of rows: the first of 10, 25, 50, 100,
// all whose threshold is at least the number; 2 when none is.
int rowsPerPageChoice(int maxRows);

// The text with " selected " put right after its n-th "<option" (found without regard to
// case) and the ten characters before its last character dropped, so that it keeps its length.
// An n outside the options, or an empty text, leaves it unchanged.
std::string SelectNthOption(std::string_view options, int n);

struct OptionItem {
    std::string code;
    std::string name;
    bool selected = false;
};

// One option per unit: value the code, text "[code] name" (PIN codes, type 5: the name alone;
// the code when the name is empty).
std::string BuildOptionList(const std::vector<OptionItem>& items, int unitType);

// One option per site of SYS.DBF ordered by node, value and text its node and name, selected
// when the named node table holds a row of the user with that node.
std::string NodSelectOptions(Database& data, int userId, const char* nodTable);

// The given sites as options, value Sys_ID and text the name, the selected one marked.
std::string siteOptions(const std::vector<SiteRow>& sites, int selectedSite);

// Every site as an option ordered by node, value the node and text the name (the node when the
// name is empty), the one of the given node selected.
std::string NodOptions(Database& data, int selectedNode);

}  // namespace klv::web
