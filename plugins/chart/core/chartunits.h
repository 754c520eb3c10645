#pragma once
// The units an occupancy chart counts: the group tree the picker shows (cost centres with their
// extensions, or line groups with their trunk lines) and the scratch table tmpChart.db of the
// site folder that holds the chosen unit codes.

#include "common/datetime.h"
#include "plugins/chart/core/occupancy.h"

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::chart {

struct UnitNode {
    bool group = false;
    std::string code;    // group code (a line group's id as text) or unit code
    std::string parent;  // groups: the parent code
    std::string text;    // groups: the name; units: "[" + code + "] " + name
};

// The day whose versions of the units the picker shows and the charts count: the collected
// period's last day (gyujto.db), today when nothing was collected. A unit belongs to the group of
// its version valid on that day (the first version whose VALID is not before it).
Date chartUnitsDay(Database& db);

// The top groups: cost centres whose parent is "------", line groups whose parent is -1.
std::vector<UnitNode> topGroups(Database& db, UnitMode mode);
// A group's direct subgroups, then its units by their version valid on the day, each once. The
// group with an empty code (the default cost centre) holds the groups without a parent and the
// units without a group.
std::vector<UnitNode> childNodes(Database& db, UnitMode mode, const std::string& code, const Date& day);

// The unit codes of a group and of all its subgroups, depth first (subgroups before the group's
// own units), each unit once, in the group of its version valid on the day. A group met again
// below itself is not entered twice.
std::vector<std::string> groupUnitCodes(Database& db, UnitMode mode, const std::string& code, const Date& day);

// tmpChart.db made anew with one row per code, each code once (a unit chosen twice, as a group's
// and on its own, is one unit), in one transaction.
void writeChartUnits(Database& db, const std::vector<std::string>& codes);

}  // namespace klv::chart
