#pragma once
// A scheduled list job as the batch program runs it: its BATMAIN.DB row (shared data folder),
// its units (BATUNIT.DB) and the site folder its call collection fixes for the whole run.

#include "common/datetime.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::batch {

// TIMETYPE
enum class JobTiming { Once = 0, Monthly = 1, Weekly = 2, Daily = 3 };

// TYPE: which unit the job lists and which call column names it.
enum class JobUnitKind {
    Extension = 0,      // EXT
    CostCentre = 1,     // EXTCLASS, the cost centre with its extensions
    TrunkPort = 2,      // CO
    PinCode = 3,        // PIN
    CostCentrePin = 4,  // EXTCLASS, the cost centre with its PIN codes
    AccountCode = 5,    // ACC
};

// LTYPE
enum class JobListKind { Normal = 0, Outliers = 1, DetailOnly = 2 };

struct BatchJob {
    int id = 0;
    std::string system;  // SysName of the site
    int type = 0;        // JobUnitKind
    int ltype = 0;       // JobListKind
    bool status = false;
    DateTime start;
    int timeType = 0;  // JobTiming
    int regular = 0;
    std::string gfile;
    DateTime dts, dte;
    Time nstart, nend;
    double minLimit = 0, grLimit = 0, rLimit = 0;
    bool glist = false, rlist = false;
    bool inter = true, nation = true, local = true, mobil = true;
    bool pinkod = true, account = true, privat = true, official = true;
    bool closed = false;
    int exportType = 0;
    std::string description;

    std::vector<std::string> units;  // BATUNIT.DB EGYSEG in table order; "" = calls without one
    std::string siteFolder;          // set by the call collection; every later step works there
    std::optional<Date> madeUpFor;   // a run made up later: the day it was due

    JobUnitKind unitKind() const { return static_cast<JobUnitKind>(type); }
    JobListKind listKind() const { return static_cast<JobListKind>(ltype); }
};

// The call column that names a job's unit: EXT, EXTCLASS, CO, PIN, EXTCLASS or ACC by TYPE.
// Throws std::invalid_argument for a TYPE outside 0..5.
const char* unitColumn(int type);

// Every job row of BATMAIN.DB in table order, without units. Throws DbError.
std::vector<BatchJob> readJobs(Database& shared);
// The job with this ID (the first row of it) with its units; false when there is none.
bool readJob(Database& shared, int id, BatchJob& job);
// The EGYSEG of the job's BATUNIT.DB rows in table order.
std::vector<std::string> readJobUnits(Database& shared, int id);

}  // namespace klv::batch
