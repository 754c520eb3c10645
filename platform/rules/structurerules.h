#pragma once
// The rules of a site's structure tables, the cost centres (csoport.dbf), extensions (mellek.dbf)
// and PIN codes (pinkod.dbf), which the department plug-in's windows and imports and the web
// server's administration pages both write: each of them refuses by these before it writes.
// Each refusal is a Refused (refused.h); nothing has been written when it is thrown.

#include "platform/rules/namerules.h"

#include <optional>
#include <string>

namespace klv {

class Database;

inline constexpr const char* kGroupTable = "csoport.dbf";
// The parent of a top cost centre; no cost centre has it as its code.
inline constexpr const char* kTopGroupMark = "------";

// The texts of a cost centre as they are to be stored.
struct GroupTexts {
    std::string name{};
    std::string addr1{}, addr2{};
    std::string mobile{};
    std::string email{};
    std::string sap{};  // SAP_code
};

// A new cost centre: its code is not blank ("@cCodeEmpty") nor has blanks at either end
// ("@cCodeBlanks"), fits its column, and is neither the
// top mark nor another centre's ("@cCodeExists"); its texts meet checkGroupChange's rules.
void checkNewGroup(Database& site, const std::string& code, const GroupTexts& texts);
// The cost centre of code ("" the default group, whose code is blank) as it is to be changed:
// a name that is not blank ("@cNameEmpty") and no other centre's, letter case aside
// ("@cNameExists", a centre keeps a name it has), and every text within its column
// ("@cTooLong", the column named as the refusal's field).
void checkGroupChange(Database& site, const std::string& code, const GroupTexts& texts);

// The rule of the names over the rows an import of csoport.dbf gives, which replace the table:
// each row has a name that no earlier row has, letter case aside.
ImportRowRule groupNameImportRule();

enum class UnitTable { Extensions, PinCodes };
const char* unitTableName(UnitTable table);

// The texts of an extension or PIN code as they are to be stored; those a write leaves as they
// are stay empty.
struct UnitTexts {
    std::string name{};
    std::string addr1{}, addr2{};
    std::string sap{};         // extensions
    std::string personalNo{};  // PIN codes: Torzsszam
    std::string group{};       // the cost centre: Csoport, ID
};

// A new unit: its key is not blank ("@cCodeEmpty") nor has blanks at either end ("@cCodeBlanks"),
// fits its column and is no unit's, whatever the version ("@cCodeExists"); its texts meet checkUnitChange's rule.
void checkNewUnit(Database& site, UnitTable table, const std::string& key, const UnitTexts& texts);
// The unit's name holds no control character, none that shows nothing and no line break
// ("@cNameControl"; it may be blank), and every text of a unit fits its column ("@cTooLong", the
// column named).
void checkUnitChange(Database& site, UnitTable table, const UnitTexts& texts);

}  // namespace klv
