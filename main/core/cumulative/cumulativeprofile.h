#pragma once
// What a cumulative list takes from a list profile (TListProfile of the shared data folder):
// the call directions and kinds of its filter.db row, the value limit, the mobile-cost switch,
// its trunk groups (filtco.db) and its site nodes (filtnod.db).

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::cumulative {

struct CumulativeProfile {
    int id = 0;
    std::string name;
    bool nemzetk = true, mobil = true, belfold = true, helyi = true;
    bool hiv = true, mag = true, ism = true;
    bool pin = true, tema = true;
    double ertekh = 0;  // value limit
    bool tmob = false;  // mobile-device costs
    std::vector<int> trunkGroups;
    std::vector<int> nodes;
};

// The profile of that id; nullopt when filter.db has no such row.
std::optional<CumulativeProfile> readCumulativeProfile(Database& shared, int id);

// The node of every site of sys.dbf as a number, -1 for a node that is not one; in table order.
std::vector<int> siteNodes(Database& shared);

// A profile without site rows would pass only the calls without a node; it gets one row per
// site. Returns whether rows were added.
bool ensureProfileNodes(Database& shared, int id);

}  // namespace klv::cumulative
