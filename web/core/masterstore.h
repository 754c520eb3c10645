#pragma once
// The writes of a site's master tables that the administration pages make: extensions
// (mellek.dbf), PIN codes (pinkod.dbf) and departments (CSOPORT.DBF), new, changed or deleted.
// Each write meets the rules that the department plug-in's windows meet
// (platform/rules/structurerules.h), whichever form calls it: a code and the texts are taken as
// they will be stored (the spaces around them cut; platform/text/textform.h), a code that is
// blank, holds a control character or is there already is refused, a department needs a name of
// its own, and no text is longer than its column. A refusal comes
// back in the words the form shows, and nothing is written then.

#include "common/datetime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace klv {
class Database;
}

namespace klv::web {

// The parent marker of a top department.
inline constexpr const char* kTopParent = "------";
// The current version of a dated master row.
inline const Date kCurrentVersion{3000, 1, 1};

// An extension or PIN code as posted.
struct UnitForm {
    std::string name, addr1, addr2;
    std::string sap;   // extensions only
    std::string dept;  // department code
    int nod = 0;
    std::optional<double> factor;  // a new unit: 1 when absent; a change: kept when absent
    std::optional<double> fee;     // extensions only; a new one: 0 when absent; a change: kept
};

// A department as posted.
struct DepartmentForm {
    std::string name, addr1, addr2, sap, email;
    std::string parent;
    std::optional<double> fee;  // a new department: 0 when absent; a change: kept when absent
};

// Each gives why nothing was written, in the words the form shows; nullopt when it was written.
// A new unit is the current (and only) version of its code.
std::optional<std::string> insertExtension(Database& site, const std::string& code, const UnitForm& unit);
std::optional<std::string> insertPinCode(Database& site, const std::string& code, const UnitForm& unit);
std::optional<std::string> insertDepartment(Database& site, const std::string& code, const DepartmentForm& dept);
// The row of the unit of code that its form shows: the current version at rowid `row` where that
// is one, else the first current version; nullopt when the code has none.
std::optional<int64_t> shownUnitRow(Database& site, bool extension, const std::string& code,
                                    std::optional<int64_t> row);
// That row takes the posted fields: one row, also where an older site holds the current version
// of the code twice.
std::optional<std::string> updateExtension(Database& site, const std::string& code, std::optional<int64_t> row,
                                           const UnitForm& unit);
std::optional<std::string> updatePinCode(Database& site, const std::string& code, std::optional<int64_t> row,
                                         const UnitForm& unit);
// The department of code ("" the one without a code) takes the posted fields; dept.parent is the
// parent it is to have.
std::optional<std::string> updateDepartment(Database& site, const std::string& code, const DepartmentForm& dept);

// Deletes every version of an extension or PIN code; false when the table is missing.
bool deleteUnit(Database& site, bool extension, const std::string& code);
// Deletes a department in one transaction: its sub-departments go to parent, its extensions,
// PIN codes and trunk lines (every version) to unitsTo.
void deleteDepartment(Database& site, const std::string& code, const std::string& parent, const std::string& unitsTo);

}  // namespace klv::web
