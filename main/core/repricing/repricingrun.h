#pragma once
// A re-pricing from its first step to its last under the site's re-pricing lock (repricingbackups.h):
// the period's calls moved into munka.dbf, priced back, and munka.dbf dropped. Should the program
// die on the way, the lock dies with it, and the next import of the site or the next site check
// puts the backups back.

#include <chrono>
#include <functional>
#include <string>

namespace klv {

// How long a re-pricing waits for the lock: an import holds it for the moment it takes to put a
// dead re-pricing's backups back.
inline constexpr std::chrono::milliseconds kRepricingLockWait{5000};

struct RepricingRun {
    bool started = false;  // false: another program re-prices the site
    bool priced = false;   // the calls were moved and priced back
};

// move: moves the period's calls into munka.dbf (false when stopped or failed; the tables are
// then as they were); price: prices munka.dbf back (false when it failed). whileWaiting runs
// while the lock is awaited.
RepricingRun runRepricing(const std::string& siteFolder, const std::function<bool()>& move,
                          const std::function<bool()>& price, const std::function<void()>& whileWaiting = {},
                          std::chrono::milliseconds wait = kRepricingLockWait);

}  // namespace klv
