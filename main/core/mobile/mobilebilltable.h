#pragma once
// TMOBIL.DBF, the mobile bill items of a site, and TESZKOZ.DB, its device register, as the bill
// imports write them: the latest stored item, the duplicate test, new items and new devices.

#include "dbstru/mobiletables.h"
#include "platform/store/database.h"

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

// Which field besides the device and the time tells two items of one moment apart: the first
// operator's call type, the second operator's service.
enum class DuplicateKey { CallType, Service };

// The statement that tells whether an item is filed already, and its parameters bound for a row.
const char* duplicateTestSql(DuplicateKey key);
void bindDuplicateTest(Statement& query, const MobileBillRow& row, DuplicateKey key);

class MobileBillTable {
public:
    explicit MobileBillTable(Database& site) : db_(site) {}

    // The characters a text column of TMOBIL.DBF holds; 0 for a column without a width.
    int width(const char* column);
    // The maximum IDOPONT; 0 for an empty table.
    double latestTime();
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
