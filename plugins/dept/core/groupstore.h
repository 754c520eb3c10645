#pragma once
// One group (cost centre) of csoport.dbf as the group dialog reads and writes it.

#include "platform/tableio/tableimport.h"

#include <functional>
#include <optional>
#include <string>

namespace klv {
class Database;
}

namespace klv::dept {

struct GroupFields {
    std::string kod;
    std::string nev;
    std::string cim1;
    std::string cim2;
    std::string mobile;
    std::string email;
    int nLimMin = 0;  // daily and monthly cost limits
    int nLimMax = 0;
    int hLimMin = 0;
    int hLimMax = 0;
    std::string fizmod = "K";
    std::string parent;  // as stored: "------" for a top row, blank under the default group
    std::string kodtbl;  // service package id as text
    std::string sap;     // SAP_code
    bool aktiv = true;
};

// The group of a code; "" reads the default group.
std::optional<GroupFields> readGroup(Database& site, const std::string& kod);

// The name of the group that has the code, nullopt when none has it.
std::optional<std::string> groupNameOfCode(Database& site, const std::string& kod);
// A code a new group may take: not empty, not the root mark, and no group has it.
bool codeAvailable(Database& site, const std::string& kod);
// The name of the first group with that SAP code, "" when none (a warning only).
std::string groupNameOfSap(Database& site, const std::string& sap);

// The rule of insertGroup over the rows a text import of csoport.dbf gives (Kod), in the file's
// order: no row has the code of an earlier one, the default group's blank code counted as one.
// Returns the code an earlier row has, nullopt for a row the rule takes.
std::function<std::optional<std::string>(const ImportRow& row)> groupCodeImportRule();

// Stores a new group; fields.parent is the chosen parent's code ("" for the default group).
// Refused by the rules of a new cost centre (platform/rules/structurerules.h: a code and a name
// that are not blank and no other group's, texts within their columns); false for the root mark
// as the parent.
bool insertGroup(Database& site, const GroupFields& fields);

// Stores the fields of group `kod` ("" the default group), refused by the rules of a changed
// cost centre (a name that is not blank and no other group's, texts within their columns). The
// default group stays at the top; another group takes `chosenParent` unless nothing was chosen
// or the choice lies at or below the group, where its stored parent stays.
void updateGroup(Database& site, const std::string& kod, const GroupFields& fields,
                 const std::optional<std::string>& chosenParent);

}  // namespace klv::dept
