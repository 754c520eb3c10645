#pragma once
// The listing period collection: the calls of a period and a daily time window are copied from
// a site's monthly call tables into the collected-period tables gyujto.dbf (outgoing) and
// gyujti.dbf (incoming), in date and start order, with their information rows gyujto.db and
// gyujti.db. Band discounts are then applied to the outgoing calls on request, and the calls are
// marked official or private from the customer-number register by the call-type mode.
//
// Every list, report and statistic of a site reads the collected period, so the desktop
// program's period window, the batch jobs and the web server all run this same class.

#include "common/datetime.h"
#include "main/core/lists/callorder.h"
#include "main/core/tables/tablechecks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace klv {
class Database;
class StagingFolder;
}  // namespace klv

namespace klv::lists {

struct FilterProfile;

inline constexpr const char* kOutgoingTable = "gyujto.dbf";
inline constexpr const char* kIncomingTable = "gyujti.dbf";
inline constexpr const char* kOutgoingInfo = "gyujto.db";
inline constexpr const char* kIncomingInfo = "gyujti.db";

struct CollectionRequest {
    std::string siteFolder;    // ending in "/"
    std::string sharedFolder;  // filter.db and view.db
    std::string profileName;   // an unknown name makes a new profile
    // The period and the daily window as chosen, to the minute. An end minute covers its whole
    // minute: an end of 23:59 takes the calls that start up to 23:59:59.
    DateTime start;
    DateTime end;
    int windowStart = 0;  // seconds of the day
    int windowEnd = 0;
    bool outgoing = true;
    bool incoming = false;
    bool discounts = false;
    bool typeSearch = false;  // mark the calls from the customer-number register
    int callTypeMode = 0;     // 0 marks from the register, 2 the register's private numbers override
};

// What a collection reports while it runs, and how it is stopped. Each call comes between two
// steps of work (after a month's table or a called number), never inside a write transaction,
// so a window may process its pending messages there.
class CollectionProgress {
public:
    enum class Status { None, ErasingTypes, CollectingNumbers, Searching, Rating };

    virtual ~CollectionProgress() = default;
    virtual void progress(int /*percent*/) {}
    // number: the called number searched for Status::Searching, else empty.
    virtual void status(Status /*status*/, const std::string& /*number*/) {}
    virtual void counted(int64_t /*outgoing*/, int64_t /*incoming*/) {}
    // True stops the collection at the next month or number; the collection then changes none
    // of the collected tables.
    virtual bool cancelled() { return false; }
};

struct CollectionResult {
    int profileId = 0;
    int64_t outgoingRows = 0;
    int64_t incomingRows = 0;
    double netTotal = 0;  // of the outgoing calls, after the discounts
    // The collection was stopped: the collected tables and their information rows are those of
    // the collection before, and the counts above say how far this one got.
    bool cancelled = false;
};

// The collection is made in a staging store of its own (platform/fs/stagingfolder.h) and takes the place of
// the previous one in one transaction at its end, both directions with their information rows
// together: the tables hold one whole collection at any time, the previous one after a cancel or
// an error, and the staging store then goes with all the room it took.
class PeriodCollector {
public:
    PeriodCollector(TableChecks& checks, CollectionRequest request, CollectionProgress* progress = nullptr);
    ~PeriodCollector();

    // The whole collection: profile, copies, discounts, marks, information rows. Throws DbError.
    CollectionResult run();

private:
    struct Staged;
    // The staging store and its connection, which reaches the site's store and its DAT folder.
    void openStaging();
    void closeStaging() noexcept;
    // The profile's name, period and daily window as the request gives them.
    FilterProfile requestedProfile() const;
    // Looks the profile up by name, updating its period, or makes a new one; returns its id.
    int resolveProfile();
    // Copies one direction's calls into its staging table; returns the number of rows copied.
    int64_t collectDirection(Staged& staged);
    // The rows of one monthly table (of the site's DAT folder) that lie in the period and the
    // window, appended to target in date and start order; returns the number appended.
    int64_t copyPeriodRows(const std::string& monthTable, const std::string& target);
    void sortCollected(const std::string& table);
    static double netTotal(Database& db, const std::string& table);
    void applyBandDiscounts(const std::string& table);
    void markCalls(const std::string& table, bool privateOnly);
    // The staged tables take the place of the collected ones, with their information rows.
    void swapIn(const std::vector<Staged>& staged, double outgoingNet);
    void writeInfo(const char* infoTable, int64_t rows, double netTotal, bool full);
    void dropStaged() noexcept;
    // The site store's log file cut back to nothing, its rows in the store.
    void giveBackLogRoom() noexcept;
    bool stop();

    TableChecks& checks_;
    CollectionRequest req_;
    CollectionProgress* progress_;
    std::unique_ptr<Database> site_;
    std::unique_ptr<Database> shared_;
    std::unique_ptr<StagingFolder> staging_;
    std::unique_ptr<Database> stage_;  // closed before its store goes
    int profileId_ = 0;
    bool datAttached_ = false;
    bool cancelled_ = false;
    CopiedCallWatch watch_;   // of the direction being copied
    bool wholeSort_ = false;  // a month's calls came before the previous month's
};

// The discount of a band: nothing up to its start, then the first deduction and a further
// deduction for each whole step of turnover beyond the start.
double bandDiscount(double turnover, double startRange, double startDiscount, double nextRange, double nextDiscount);

}  // namespace klv::lists
