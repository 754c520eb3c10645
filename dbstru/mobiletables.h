#pragma once
// The mobile bill tables of a site, TMOBIL.DBF and TESZKOZ.DB, made by the desktop program's site
// table check. TMOBIL.DBF has an index on a bill item's device and time, so that the imports
// find an item filed already by looking it up rather than by reading the whole table: a bill of
// a hundred thousand items costs about ten times one of ten thousand, not a hundred times.
//
// Header only: the site table check makes the tables with their index and gives an older
// TMOBIL.DBF (or one whose indexes were dropped) the index; nothing here crosses the library
// boundary.

#include "dbstru/layouts.h"
#include "platform/store/database.h"

namespace klv::layouts {

inline constexpr const char* kMobileBillTable = "TMOBIL.DBF";
inline constexpr const char* kMobileDeviceTable = "TESZKOZ.DB";
// Device first: the imports ask for one device at one moment.
inline constexpr const char* kBillItemIndex = "billitem";

// Creates the tables that are missing; TMOBIL.DBF gets its index whenever it lacks it.
inline void ensureMobileTables(Database& db)
{
    if (!db.tableExists(kMobileBillTable))
        db.exec(createTableSql(kMobileBillTable, kTMobil));
    if (!db.indexExists(kMobileBillTable, kBillItemIndex))
        db.createIndex(kMobileBillTable, kBillItemIndex, {"ESZKOZ", "IDOPONT"});
    if (!db.tableExists(kMobileDeviceTable))
        db.exec(createTableSql(kMobileDeviceTable, kTEszkoz));
}

}  // namespace klv::layouts
