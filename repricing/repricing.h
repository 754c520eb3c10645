// Moving the outgoing calls of a period out of a site's monthly call tables into the work table
// munka.dbf, for the pricing library to price them again. Every monthly table touched is first
// copied to its backup ("DAT/TO240300.bak"), listed in "DAT/Recalc.inf" for the pricing library,
// which deletes the copies after success (recalcinf.h). When the move is stopped or fails, its
// backups go back (repricingrestore.h), so every monthly table is as it was before.
#pragma once

#include "common/datetime.h"
#include "platform/rights/rightproof.h"

#include <functional>
#include <string>
#include <vector>

namespace klv {

// Makes the work table of a site folder anew and empty (the table definitions library's
// CHKDB_MUNKA with recreate), given the folder ending in "/" and the table's name.
using RecreateWorkTable = std::function<void(const std::string& siteFolder, const std::string& table)>;

// A period as the window shows it: from the start day at hh:mm:00 to the end day at hh:mm:59.
struct RepricePeriod {
    Date startDay;
    int startTime = 0;  // seconds of the day, whole minutes
    Date endDay;
    int endTime = 0;  // seconds of the day, whole minutes (the call may start up to 59 s later)

    // A call of day `day` starting `start` seconds after midnight lies in the period.
    bool contains(const Date& day, int start) const;
};

// "TO" + MonthTableName of each month the period touches, in order; none when it ends before
// it starts.
std::vector<std::string> repriceMonthTables(const RepricePeriod& period);

struct RepriceResult {
    enum class Outcome {
        Moved,        // the calls are in munka.dbf; pricing follows
        Stopped,      // stopped by the user: the tables are as they were
        StaleBackup,  // a backup of an earlier run was found: the tables are as they were
        PutBack,      // another program put this run's backups back meanwhile: the tables are as they were
    };
    Outcome outcome = Outcome::Moved;
    int calls = 0;                     // calls moved
    std::string staleBackup;           // the backup found, for the message
    std::vector<std::string> skipped;  // months whose backup could not be made: not moved
    std::vector<std::string> skipReasons;
};

class RepriceMove {
public:
    // siteFolder ends in "/"; the work table is made anew through recreateWorkTable.
    RepriceMove(RightProof<rights::Recalc>, std::string siteFolder, RecreateWorkTable recreateWorkTable);

    // Moves the calls of the period; node: a site's node code, or empty for every node.
    // progress(percent) is called after each month; returning true stops the move. Throws on a
    // failure, after the tables have been restored.
    RepriceResult run(const RepricePeriod& period, const std::string& node,
                      const std::function<bool(int percent)>& progress = {});

    // The DAT folder of the site, ending in "/".
    std::string datFolder() const;

private:
    void restore();
    // Every backup of this run and the list are still there.
    bool backupsIntact();

    std::string site_;
    RecreateWorkTable recreateWorkTable_;
    std::vector<std::string> backups_;  // month tables backed up in this run
};

}  // namespace klv
