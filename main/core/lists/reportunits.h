#pragma once
// The units a detailed list is made for (trunk ports, extensions, cost centres, account codes,
// PIN codes): the units a site offers for each kind, how a unit is written in a list's unit
// text and in the name of its file, and the descendants of a cost centre.

#include "main/core/lists/listcolumns.h"

#include <string>
#include <string_view>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

// TUnitObj: one selectable unit.
struct ReportUnit {
    ReportUnit() = default;
    ReportUnit(std::string c, std::string n, std::string p = {}, int nod = -1)
        : code(std::move(c)), name(std::move(n)), parent(std::move(p)), node(nod)
    {
    }

    std::string code;
    std::string name;
    std::string parent;  // a cost centre's parent code, else empty
    int node = -1;       // the site node of an extension or PIN code; -1 for the other kinds
};

// The units of a kind, from the site folder's tables: trunk ports, extensions and PIN codes of
// their current versions, every cost centre and account code.
std::vector<ReportUnit> siteUnits(Database& site, UnitKind kind);

// The units of the pool on offer for a site node: those of no node (-1), those of that node, or
// every one for node -1. A unit is chosen once: a code already chosen is not offered, and a code
// the pool holds twice (two versions, two nodes) is offered once.
std::vector<ReportUnit> unitsForNode(const std::vector<ReportUnit>& pool, int node,
                                     const std::vector<ReportUnit>& chosen = {});

// A PIN code as PIN masking shows it: as many "*" as the code has characters, at most 12.
std::string maskedPinCode(std::string_view code);

// "[code] name", trimmed; for a cost centre with its sub-groups "[code] +++ name"; the name
// alone for a PIN code when PIN codes are masked.
std::string unitText(const ReportUnit& unit, UnitKind kind, bool withSubGroups, bool pinMask);

// The base name of a list file: "[code]_name_", "[code]x_name_" for a cost centre with its
// sub-groups, "[*code*]name_" for a PIN list (the PIN code itself never), then the time stamp,
// made safe for a file name.
std::string listFileName(const ReportUnit& unit, UnitKind kind, bool withSubGroups, const std::string& timestamp);
// "yyyy-mm-dd_hhnnss" of the clock's now.
std::string listTimestamp();
// Every blank becomes "_"; each of " * + , . / : ; < = > ? \ becomes "#".
std::string sanitizeFileName(std::string name);

// The codes of every descendant of a cost centre (children first found, each followed by its own
// descendants); an empty code stands for the rows without a parent.
std::vector<std::string> subDepartments(Database& site, const std::string& code);

// The units of distinct codes, each where it first stands; codes are told apart as a statement
// binds them (trailing blanks cut), so that a unit chosen twice is listed once.
std::vector<ReportUnit> distinctUnits(const std::vector<ReportUnit>& units);

// Byte-wise ordering of units by code (byCode) or by name.
void sortUnits(std::vector<ReportUnit>& units, bool byCode);

}  // namespace klv::lists
