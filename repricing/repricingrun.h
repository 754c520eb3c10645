#pragma once
// A re-pricing from its first step to its last under the site's re-pricing lock (sitelock.h):
// the period's calls moved into munka.dbf, priced back, and munka.dbf dropped. When it stops or
// fails on the way, its backups go back (repricingrestore.h) before the lock is let go; should
// the program die, the lock dies with it, and the next program that reads the monthly tables
// (the batch program within a minute) puts the backups back.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace klv {

// How long a re-pricing waits for the lock: a restore holds it for the moment it takes to put a
// dead re-pricing's backups back.
inline constexpr std::chrono::milliseconds kRepricingLockWait{5000};

struct RepricingRun {
    bool started = false;  // false: another program re-prices the site
    bool priced = false;   // the calls were moved and priced back
    // Monthly tables of a re-pricing whose program died, put back before this one started.
    std::vector<std::string> undone;
};

// move: moves the period's calls into munka.dbf (false when stopped or failed; the tables are
// then as they were); price: prices munka.dbf back (false when it failed or was cancelled: the
// backups then go back here). whileWaiting runs while the lock is awaited. A restore that fails
// is thrown (DbError, FileError): its backups stay for the next program's restore.
RepricingRun runRepricing(const std::string& siteFolder, const std::function<bool()>& move,
                          const std::function<bool()>& price, const std::function<void()>& whileWaiting = {},
                          std::chrono::milliseconds wait = kRepricingLockWait);

}  // namespace klv
