#pragma once
// The pricing run (CalcStart): every row of a TCallRecord work table, in order of date and
// start, is completed from the site's master data, priced and filed into the monthly call table
// of its month and direction.
//
// The run works in two phases. The row loop, which keeps the host's window alive, decides
// everything in memory (a large run's priced calls in a private scratch table): the filed rows,
// the units to register, the event-log lines. The filing then writes all of it in one
// transaction: every call with its registrations, the emptied work table, the removal of the
// duplicates it filed and the end of a re-pricing, or nothing at all when anything fails or the
// run is cancelled.
//
// A re-pricing (newData false) ends by dropping the backups of "DAT/Recalc.inf" in that
// transaction, and only its own: when the list or a backup it started with is gone or was
// written anew meanwhile, another program has put the months back (or started a re-pricing of
// its own), and the calls are not filed over them. A re-pricing that fails or is cancelled leaves
// its backups to the program that runs it, which puts them back (the desktop program's
// repricingrestore.h); should that program die, the next program that reads the months does.

#include "calc/calcprogress.h"
#include "calc/calcsettings.h"
#include "calc/calltables.h"
#include "calc/callticket.h"
#include "calc/rawfilerecord.h"
#include "calc/rawprogressrecord.h"
#include "calc/workrow.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace klv::calc {

using MonitorSink = std::function<void(const std::string&)>;

// How long an import or a pricing waits for another one of the same site before it gives up.
inline constexpr std::chrono::milliseconds kSiteLockWait{30000};

// The calls of a raw file read again from its start that were filed before, and so passed over.
struct FiledBefore {
    int64_t outgoing = 0;
    int64_t incoming = 0;
};

struct PricingOptions {
    std::string workTable;  // a TCallRecord table of the site folder
    // The rows to price in place of the work table's, in the order the work table would give
    // (an import's calls in memory); none: the work table's rows.
    WorkRowSource* rows = nullptr;
    bool newData = true;  // false: a re-pricing of calls moved out of the monthly tables
    MonitorSink monitor;  // none: no monitor lines
    CallTableCreator createCallTable;
    TicketPrinter* ticketPrinter = nullptr;  // none: no tickets
    // The raw files these calls were read from: recorded as filed by the filing transaction.
    std::vector<RawFileId> filedFiles;
    // How far the raw files read forward were read: recorded by the filing transaction.
    std::vector<RawProgress> filedProgress;
    // Set when the calls are of a raw file read again from its start (filedbefore.h): those
    // filed before are passed over, and counted here.
    FiledBefore* filedBefore = nullptr;
    // Set to the monthly table when new calls were not filed because their month is being
    // re-priced (its backup exists): the caller says so. Without it the run writes that to
    // klvcalc.log and the event log itself.
    std::string* deferredBy = nullptr;
    // Priced calls beyond this many bytes wait in a scratch table instead of memory.
    size_t pricedMemoryLimit = size_t{16} << 20;
};

// Runs the pricing run; true when every row was priced and filed and the end steps ran. Errors
// are shown (and written to klvcalc.log where the run goes on past them); nothing is thrown.
bool CalcStart(const CalcSettings& settings, CalcProgress& progress, const PricingOptions& options);

}  // namespace klv::calc
