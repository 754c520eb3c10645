#pragma once
// New rows of a site's master tables as the administration pages make them: an extension
// (mellek.dbf), a PIN code (pinkod.dbf) or a department (CSOPORT.DBF). Each write keeps the rules
// of its table, whichever form calls it: the code is taken as it will be stored (blanks around
// it cut), and a blank code, one longer than its column or one that is there already is refused
// with a word and nothing is written.

#include "common/datetime.h"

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

// A new extension or PIN code as posted.
struct NewUnit {
    std::string code;  // as typed
    std::string name, addr1, addr2;
    std::string sap;   // extensions only
    std::string dept;  // department code
    int nod = 0;
    std::optional<double> factor;  // 1 when absent
    std::optional<double> fee;     // extensions only; 0 when absent
};

struct NewDepartment {
    std::string code;  // as typed
    std::string name, addr1, addr2, sap, email;
    std::string parent;
    std::optional<double> fee;  // 0 when absent
};

// Each gives why nothing was written, in the words the form shows; nullopt when the row was
// written as the current (or only) version of its code.
std::optional<std::string> insertExtension(Database& site, const NewUnit& unit);
std::optional<std::string> insertPinCode(Database& site, const NewUnit& unit);
std::optional<std::string> insertDepartment(Database& site, const NewDepartment& dept);

}  // namespace klv::web
