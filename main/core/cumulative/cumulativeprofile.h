#pragma once
// What a cumulative list takes from a list profile (TListProfile of the shared data folder):
// the call directions and kinds of its filter.db row, the value limit, the mobile-cost switch,
// its trunk groups (filtco.db) and its site nodes (filtnod.db).

#include "common/datetime.h"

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
    int nemzIdo = 0, mobIdo = 0, belfIdo = 0, helyIdo = 0;  // minimum durations (seconds)
    double ertekh = 0;                                      // value limit
    bool tmob = false;                                      // mobile-device costs
    std::vector<int> trunkGroups;
    std::vector<int> nodes;
};

// The profile of that id; nullopt when filter.db has no such row.
std::optional<CumulativeProfile> readCumulativeProfile(Database& shared, int id);

// The profile of that name; nullopt when filter.db has none.
std::optional<CumulativeProfile> findCumulativeProfile(Database& shared, const std::string& name);

// Stores a profile of the settings window by its name: a known name updates its row, a new one
// gets the id above the largest and a row with the fixed values of a new profile (the period of
// today, every call kind on). Its site rows (filtnod.db) and trunk-group rows (filtco.db) are
// written anew from nodes and trunkGroups. An empty name stores nothing. Returns the id, or
// nullopt for an empty name. One transaction.
std::optional<int> saveCumulativeProfile(Database& shared, CumulativeProfile profile, const Date& today);

// The node of every site of sys.dbf as a number, -1 for a node that is not one; in table order.
std::vector<int> siteNodes(Database& shared);

// A profile without site rows would pass only the calls without a node; it gets one row per
// site. Returns whether rows were added.
bool ensureProfileNodes(Database& shared, int id);

}  // namespace klv::cumulative
