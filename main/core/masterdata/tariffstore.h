#pragma once
// The tariff tables of tblDij.db (shared data folder) as the tariff editor keeps them: one row
// per version of a tariff, a tariff being every row of one package and tariff number. The
// current version ends on 3000-01-01; a closed version on its last day. A row without VALID
// counts as the current version and is never rewritten merely by being read.

#include "common/datetime.h"
#include "platform/rights/rightproof.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace klv {

inline constexpr const char* kTariffTable = "tblDij.db";
inline constexpr Date kCurrentValid{3000, 1, 1};

// The default zone pattern: zone 1 on workdays from 7:00 to 17:59, zone 0 otherwise.
inline constexpr const char* kDefaultZones = "000000011111111111000000000000000000000000000000";

struct TariffKey {
    int package = 0;  // Szolg_ID
    int number = 0;   // Pr_ID
    Date valid = kCurrentValid;
};

struct TariffRow {
    TariffKey key;
    std::string id;              // ID, written to a priced call's DK
    std::string desr;            // DESR
    std::array<double, 10> a{};  // A0..A9 connection fees
    std::array<double, 10> i{};  // I0..I9 unit fees
    int freeSeconds = 0;         // Kedv
    int unitLength = 1;          // Egyseghossz
    std::string zones = kDefaultZones;
    int imod = 0;
    int itimeSeconds = 0;      // ITIME as seconds of the day
    bool firstPeriod = false;  // ELSO_IMP
    int firstPeriodSeconds = 30;
    std::string firstPeriodZone = "0";  // ELSO_DIJ
    int chargeGroup = 0;                // DIJCSOP
};

// The fields of the base and mode pages, as one save writes them.
struct TariffBase {
    std::string desr;
    std::string id;
    int freeSeconds = 0;
    int unitLength = 1;
    int imod = 0;
    std::string timeLimit;  // the time text of the edit
    bool firstPeriod = false;
    int firstPeriodSeconds = 0;
    std::string firstPeriodZone = "-";
    int chargeGroup = 0;
};

struct TariffListItem {
    int number = 0;
    std::string desr;
};

class TariffStore {
public:
    explicit TariffStore(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // The tariffs of a package that have a current version, by name. Throws DbError.
    std::vector<TariffListItem> currentTariffs(int package) const;
    // Every version of a tariff, the current one first, then the closed ones newest first.
    std::vector<TariffRow> versions(int package, int number) const;
    std::optional<TariffRow> version(const TariffKey& key) const;

    // A new tariff with the default row as its current version; its number is the package's
    // highest + 1 (1 for a package without tariffs).
    TariffRow create(RightProof<rights::Dij>, int package);

    // Writes the base and mode fields of a version. Refused (nothing written): an empty name
    // "@cNoName", a unit length below 1 "@cUnitLength", an ID another tariff of the package
    // already has "@cIdExists", a time limit that is no time "@cTimeLimit" (detail: the text
    // and "]").
    void saveBase(RightProof<rights::Dij>, const TariffKey& key, const TariffBase& base);
    // Writes the connection fees, and the unit fees unless the version's unit length is below 1
    // (no unit is ever counted then, and the fees it had are kept).
    void saveFees(RightProof<rights::Dij>, const TariffKey& key, const std::array<double, 10>& connection,
                  const std::array<double, 10>& unit);
    // Sets the zone of one hour: row 1 workdays, 2 holidays; column 1..24 the hours 0..23.
    // Returns the new pattern; a cell outside the hours changes nothing.
    std::string setZone(RightProof<rights::Dij>, const TariffKey& key, int row, int column, char digit);

    // Closes the current version on `end` and copies it as the new current version, in one
    // transaction. Refused: a date that ends a version already "@cValidExists", a date before
    // the end of a closed version "@cValidOrder", a date not before 3000-01-01 "@cValidExists".
    void closeVersion(RightProof<rights::Dij>, int package, int number, const Date& end);
    // Deletes one version; a tariff's only version takes the tariff with it.
    void deleteVersion(RightProof<rights::Dij>, const TariffKey& key);
    // Deletes every version of a tariff.
    void deleteTariff(RightProof<rights::Dij>, int package, int number);

private:
    std::string folder_;
};

// A time text of the time limit ("h:mm:ss", "h:mm"); nullopt when it is none.
std::optional<int> timeLimitSeconds(const std::string& text);
// The time limit as its edit shows it: "hh:mm:ss".
std::string timeLimitText(int seconds);

// The first-period zone choice: item 0 "Aktuális" is stored as "-", item k (1..10) as the zone
// digit k - 1; a stored value starting with a digit d shows item d + 1, anything else item 0.
int firstZoneItem(const std::string& stored);
std::string firstZoneStored(int item);

}  // namespace klv
