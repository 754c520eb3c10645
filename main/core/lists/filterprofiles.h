#pragma once
// TListProfile: a list filter profile of the shared data folder, keyed by its id: the filter.db
// row (period of the last collection, call kinds, duration and value limits, output choices),
// its filtnod.db site nodes and its view.db column view. Profiles are looked up by name, the
// name as stored: without the blanks at either end ("Alap " is "Alap"), and in any letter case
// ("DEFAULT" finds "Default"), as the table keeps the names apart. Every write of filter.db is
// one of the functions here; a name another profile has is refused (Refused "@cNameExists").

#include "common/datetime.h"
#include "main/core/lists/listcolumns.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

inline constexpr const char* kFilterTable = "filter.db";
inline constexpr const char* kFiltnodTable = "filtnod.db";
inline constexpr const char* kFiltcoTable = "filtco.db";
inline constexpr const char* kViewTable = "view.db";

// The columns of a filter.db row that the list windows read and write.
struct FilterProfile {
    std::string name;
    int id = 0;
    DateTime dtKezd, dtBef;   // period of the last collection
    int nKezd = 0, nBef = 0;  // daily window, seconds of the day
    bool kimeno = true, bejovo = false, savos = false;
    bool nemzetk = true, belfold = true, mobil = true, helyi = true;
    int nemzIdo = 0, belfIdo = 0, mobIdo = 0, helyIdo = 0;  // minimum durations, seconds
    double ertekh = 0;                                      // value limit
    int idoh = 0;                                           // detail time limit, seconds
    int reszlet = 0;                                        // detail condition 0 or 1
    bool hiv = true, mag = true, ism = true, pin = true, tema = true;
    bool allo = false;  // the list goes to a file
    int allForm = 0;    // 0 one file, 1 one file per unit
    int allTip = 0;     // output kind 0..5
    int order1 = 0;     // sort column 0..9
    int order2 = 0;     // 0 ascending, 1 descending
    bool tmob = true;   // mobile-bill calls merged
};

// A view.db row: position and visibility of each of the 17 list columns, the name switches.
struct ColumnView {
    std::array<int, kListColumnCount> position{};
    std::array<bool, kListColumnCount> visible{};
    bool extn = true, pinn = true, pins = true;

    // Every column in its own place, all visible, every switch on.
    static ColumnView natural();
};

struct ProfileName {
    std::string name;
    int id = 0;
};

// Every profile in table order.
std::vector<ProfileName> profileNames(Database& shared);
// Every profile ordered by name.
std::vector<ProfileName> profileNamesByName(Database& shared);
// The row whose Profile is name (as stored, else in another letter case); nullopt when none.
std::optional<FilterProfile> findProfile(Database& shared, const std::string& name);
std::optional<FilterProfile> findProfileById(Database& shared, int id);
// The highest Prof_ID plus 1; 1 for an empty table.
int nextProfileId(Database& shared);
// The rows whose Profile is name in any letter case.
int profileCount(Database& shared, const std::string& name);

// The profile a collection makes for a new name: the period and window given, the four call
// categories on without limits, the types and contents on, value and time limit 0, and a
// view.db row with every column in its own place when the id has none.
void insertCollectionProfile(Database& shared, const FilterProfile& p);
// Writes the period, the window, the directions and the discount switch of an outgoing
// collection into the row of the profile's name.
void updateCollectionPeriod(Database& shared, const FilterProfile& p);

// The report window's save: inserts (under a new id) or updates the report columns of the row,
// replaces its filtnod.db rows by the nodes given and writes its view.db row. Returns the id.
int saveReportProfile(Database& shared, FilterProfile p, const std::vector<int>& nodes, const ColumnView& view);

// The profile a listing-period collection runs under: the row of that name takes the period and
// the daily window, or a new row is made (insertCollectionProfile) under the next id. Returns
// the profile's id.
int collectionProfile(Database& shared, FilterProfile p);

// A cumulative list's settings in the row of the profile's name: its call directions, kinds,
// minimum durations, value limit and mobile-cost switch; a new name gets the id above the largest
// (0 in an empty table) and the fixed values of a new profile (the period of today, every call
// kind on). Returns the id.
int saveCumulativeFilter(Database& shared, FilterProfile p, const Date& today);

// Every profile takes the period of its last collection and the incoming-calls switch.
void setEveryProfilesPeriod(Database& shared, const DateTime& start, const DateTime& end, bool incoming);

// filtnod.db nodes of a profile.
std::vector<int> profileNodes(Database& shared, int id);

std::optional<ColumnView> readColumnView(Database& shared, int id);
// Updates the view.db row of the id, inserting one when there is none; PINS only withPins.
void writeColumnView(Database& shared, int id, const ColumnView& view, bool withPins = true);

// The profile manager: a new profile with the starting values and every column shown; a clone
// of another profile's call kinds, limits and column view; the deletion of a profile's filter.db
// and view.db rows. Each returns the new id.
int createDefaultProfile(Database& shared, const std::string& name);
int cloneProfile(Database& shared, int sourceId, const std::string& name);
void deleteProfile(Database& shared, int id);

}  // namespace klv::lists
