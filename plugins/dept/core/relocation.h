#pragma once
// Relocation of collected calls: EXTCLASS of the calls of a date range set anew from the
// structure, in the collected-period tables gyujto.dbf and gyujti.dbf and in the monthly call
// tables of the range. A call belongs to its PIN code; without a PIN to its extension; with
// neither to its trunk line.
//
// A run changes every table or none: the site folder and its DAT folder are written in one
// transaction, which an error or a stop rolls back. The units of a run are kept in a scratch
// table of the run's own connection, which no other program sees.

#include "plugins/dept/core/unitkind.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

enum class RelocationMode {
    CurrentUnit = 0,    // the versions of the first selected unit, each over its own days
    SelectedUnits = 1,  // the selected units, to the group selected in the tree
    AllUnits = 2,       // every unit, each call to the version of its day
};

struct RelocationRequest {
    UnitKind kind = UnitKind::Extensions;
    std::string siteFolder;
    Date start;  // both days included
    Date end;
    RelocationMode mode = RelocationMode::AllUnits;
    std::vector<std::string> selectedUnits;  // in list order
    std::string selectedGroup;               // "" for the default group
};

struct RelocationHooks {
    std::function<void(const std::string& status)> status;
    std::function<bool()> stopRequested;  // asked between steps
};

enum class RelocationOutcome { Done, Stopped };

// Runs the relocation; a stop leaves every table as it was. Throws DbError on a failure, with
// every table as it was.
RelocationOutcome relocate(const RelocationRequest& request, const RelocationHooks& hooks = {});

// The tables of a range, in the order a run takes them: gyujto.dbf, gyujti.dbf, then the
// outgoing and incoming table of each month ("DAT/TO230100.dbf"), those that exist.
std::vector<std::string> relocationTables(const std::string& siteFolder, const Date& start, const Date& end);

// The first and last call date of gyujto.dbf; nullopt when it has no calls.
std::optional<std::pair<Date, Date>> collectedRange(Database& site);

}  // namespace klv::dept
