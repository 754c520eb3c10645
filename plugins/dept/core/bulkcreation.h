#pragma once
// Bulk creation of numbered units: a run of extensions, PIN codes or trunk lines whose keys
// are made from the numbers of a range. The key is built here from the typed pattern, never
// through a format string: an extension's pattern is a prefix the number follows, a PIN
// code's pattern gives the width the number is padded to with zeros, and a trunk port is the
// site's node followed by the number padded to ten digits.

#include "plugins/dept/core/unitkind.h"

#include <optional>
#include <string>

namespace klv {
class Database;
}

namespace klv::dept {

// The most units one run creates.
inline constexpr int kMaxBulkUnits = 10000;

// The site defaults new units get (SYS.DBF of the site).
struct BulkDefaults {
    std::string extFizmod = "K";
    double extImpdij = 1;
    double extElof = 0;
    std::string pinFizmod = "K";
    double pinImpdij = 1;
    int coMint = 30;
    int coMaxt = 999999;
    int coLevon = 0;
    bool coMeasured = false;
    double coElof = 0;
    std::string nodeText;  // Nod as stored
};

// The defaults of site `siteId`; a field that cannot be read keeps its starting value.
BulkDefaults readBulkDefaults(Database& shared, int siteId);

// The key of number `n`.
std::string bulkKey(UnitKind kind, const std::string& pattern, const std::string& nodeText, long long n);

enum class BulkProblem { None, BadFrom, BadTo, ToBelowFrom, TooMany, KeyTooLong };

struct BulkRequest {
    UnitKind kind = UnitKind::Extensions;
    std::string from;  // the typed bounds
    std::string to;
    std::string pattern;
};

// What is wrong with a request, before anything is written.
BulkProblem checkBulkRequest(const BulkRequest& request, const BulkDefaults& defaults);

// Creates the units of the range whose key no row (of any version) has yet, with the site's
// defaults and no group, all in one transaction; returns how many were made. A request with
// a problem creates nothing.
int createUnits(Database& site, const BulkRequest& request, const BulkDefaults& defaults);

}  // namespace klv::dept
