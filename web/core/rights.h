#pragma once
// What a web user may see and change. The right bits of wwwUsers.db RTypes and the unit rights
// of wwwRight.db are checked where the data is served, whatever the page offered.

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::web {

enum RightBit : int {
    kRightDetails = 0x100,
    kRightAdmin = 0x80,
    kRightOutgoing = 0x40,
    kRightIncoming = 0x20,
    kRightExtensions = 0x10,
    kRightPins = 0x08,
    kRightDepartments = 0x04,
    kRightAccounts = 0x02,
    kRightTrunkGroups = 0x01,
};

// Unit types of wwwRight.db RType and wwwuSel.db UnitType.
enum UnitType : int { kUnitExtension = 4, kUnitPin = 5, kUnitDepartment = 6, kUnitAccount = 7, kUnitTrunkGroup = 8 };

inline bool isAdmin(int rights) { return (rights & kRightAdmin) != 0; }
// Outgoing calls (0) need the details and the outgoing bit, incoming calls (1) the details and
// the incoming bit: the same bits that put the query links on the home page.
bool mayQuery(int rights, int reportType);

// The units of a query, one list per unit type 4..8.
struct UnitLists {
    std::vector<std::string> extensions, pins, departments, accounts, trunkGroups;

    const std::vector<std::string>& of(int unitType) const;
    bool allEmpty() const;
};

// The sites (Sys_ID) in which the user holds unit rights.
std::vector<int> rightSites(Database& data, int userId);

// True when the user holds a right for every unit of every list in the site (an empty unit
// needs the right to the empty code). In a single-site installation rights of every site count.
bool CheckUnitRights(Database& data, int userId, int site, bool singleSite, const UnitLists& units);

}  // namespace klv::web
