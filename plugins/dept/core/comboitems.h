#pragma once
// The choices the property dialogs offer, each item carrying its code: cost centres, sites
// (by node), trunk groups and service packages.

#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::dept {

struct CodedItem {
    std::string text;
    std::string code;
};

// Every group of csoport.dbf by name with its code (blank for the default group).
std::vector<CodedItem> groupItems(Database& site);
// Every site of SYS.DBF by name with its node ("-1" when Nod is no number).
std::vector<CodedItem> siteNodeItems(Database& shared);
// Every trunk group of cogrp.db by name with its id.
std::vector<CodedItem> trunkGroupItems(Database& site);
// Every service package of szolg.db by name with its SZ_AZON.
std::vector<CodedItem> servicePackageItems(Database& shared);

// The last item whose code equals `code`, -1 when none does.
int indexOfCode(const std::vector<CodedItem>& items, const std::string& code);

}  // namespace klv::dept
