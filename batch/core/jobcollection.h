#pragma once
// The call collection of a job (CollectCalls): the job's site folder is fixed, the priced
// outgoing calls of the job's period and daily window are copied from the site's monthly call
// tables into batgyt.dbf, the charges of discounted trunks are scaled, calls are marked official
// or private from the called-number directory, and the calls of the job's units that pass its
// call-kind switches are kept in BATGYUJT.DBF. The cumulative and detail lists read only that.

#include "batch/core/batchjob.h"
#include "batch/core/batlog.h"

#include <functional>
#include <string>

namespace klv {
class Database;
}

namespace klv::batch {

inline constexpr const char* kJobWorkTable = "batgyt.dbf";
inline constexpr const char* kJobUnitTable = "BATTEMP.DBF";
inline constexpr const char* kJobCallTable = "BATGYUJT.DBF";

// The job's site folder: the shared data folder for a single site or a job whose SYSTEM names
// no site, else the shared data folder + the site's DIR. Throws std::runtime_error when DIR
// would lead out of the shared data folder, DbError when sys.dbf or user.db cannot be read.
std::string jobSiteFolder(const std::string& sharedDataPath, const std::string& system);

class JobCollection {
public:
    // keepAlive: runs the program's pending events between month tables (nothing in tests).
    JobCollection(std::string sharedDataPath, const BatchLog& log, std::function<void()> keepAlive = {});

    // Sets job.siteFolder and fills BATGYUJT.DBF there. Throws on any error; the tables
    // written so far stay as they are.
    void CollectCalls(BatchJob& job);

    // The calls of one month table (a name relative to the site folder, "DAT/TO240300.dbf") in
    // the job's period and window, appended to target; the number of rows added.
    int64_t CopyPeriodCalls(Database& site, const BatchJob& job, const std::string& monthTable,
                            const std::string& target);
    // Trunk turnover discounts on batgyt.dbf.
    void ApplyTrunkDiscounts(Database& site);
    // Official and private marks from UGYFEL.DBF on batgyt.dbf.
    void MarkOfficialCalls(Database& site);

private:
    void selectJobCalls(Database& site, const BatchJob& job);

    std::string shared_;
    const BatchLog& log_;
    std::function<void()> keepAlive_;
};

// The discount of a trunk discount range for the turnover C: StartDisc once C passes StartRng,
// plus NextDisc for every full NextRng above it.
double trunkDiscount(double turnover, double startRange, double startDiscount, double nextRange, double nextDiscount);

}  // namespace klv::batch
