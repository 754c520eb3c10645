#pragma once
// TMOBIL.DBF, the mobile bill items of a site, and TESZKOZ.DB, its device register, as the bill
// imports write them: the latest stored item, the duplicate test, new items and new devices.

#include "dbstru/mobiletables.h"
#include "platform/store/database.h"

#include <cstdint>
#include <string>

namespace klv::mobile {

inline constexpr const char* kBillTable = layouts::kMobileBillTable;
inline constexpr const char* kDeviceTable = layouts::kMobileDeviceTable;

// One TMOBIL.DBF row.
struct MobileBillRow {
    std::string ESZKOZ;
    std::string HIVASTIPUS;
    double IDOPONT = 0;  // day number
    std::string SZ_EGYS;
    std::string M_EGYS;
    std::string HIVOTT_SZ;
    std::string ORSZAG;
    std::string HALOZAT;
    std::string IRANY;
    std::string DIJOV;
    std::string IDOSZAK;
    std::string SZOLGALTAT;
    double NETTO_DIJ = 0;
    std::string HIVOTT_TIP;
};

// How far apart two moments may lie and still be one: half a second as a day fraction (bill items
// are whole seconds apart).
inline constexpr double kSameMoment = 0.5 / 86400.0;

// Which field besides the device and the time tells two items of one moment apart: the first
// operator's call type, the second operator's service.
enum class DuplicateKey { CallType, Service };

// The statement that finds the latest moment of the device :d by the index.
extern const char* const kDeviceLatestSql;
// The statement that tells whether an item is filed already, and its parameters bound for a row.
const char* duplicateTestSql(DuplicateKey key);
void bindDuplicateTest(Statement& query, const MobileBillRow& row, DuplicateKey key);

class MobileBillTable {
public:
    explicit MobileBillTable(Database& site) : db_(site) {}

    // The characters a text column of TMOBIL.DBF holds; 0 for a column without a width.
    int width(const char* column);
    // The last row's number; 0 for an empty table.
    int64_t lastRow();
    // The maximum IDOPONT of the rows up to number `row` (read through all of them); 0 when
    // there are none.
    double latestTimeUpTo(int64_t row);
    // The maximum IDOPONT of one device's items, found by the index; 0 when it has none.
    double latestTimeOf(const std::string& device);
    // Whether the table holds an item of the device at that moment (to the second) with the same
    // key field, compared as the table stores the values.
    bool MobileCallExists(const MobileBillRow& row, DuplicateKey key);
    void insert(const MobileBillRow& row);
    // Registers a device the register lacks: no owner, no owner kind, billable.
    void registerDevice(const std::string& device);

private:
    Database& db_;
};

}  // namespace klv::mobile
