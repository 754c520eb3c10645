#pragma once
// What a re-pricing of a site's calls leaves while it runs, and after its program died. A
// re-pricing moves the outgoing calls of a period out of the monthly call tables into the work
// table munka.dbf, keeping a backup of each table it touches ("DAT/TO240300.bak", listed in
// "DAT/Recalc.inf"), and prices them back. From its first step to its last its program holds the
// site's re-pricing lock, which the system releases when the process ends: backups that nobody's
// lock guards are those of a re-pricing whose program died, and every monthly table gets its
// backup back. The desktop program does so at its site check (after asking), an import of the
// site before it files its calls.

#include "platform/fs/filelock.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv {

inline constexpr const char* kRepricingLockFile = "klvrecalc.lck";

class RepricingLock {
public:
    // Waits up to `wait` for the site's re-pricing lock; nullopt while another program holds it
    // (its re-pricing runs, or an import puts a dead one's backups back). A lock file that cannot
    // be opened is thrown as FileError.
    static std::optional<RepricingLock> acquire(const std::string& siteFolder, std::chrono::milliseconds wait = {},
                                                const std::function<void()>& whileWaiting = {});

private:
    explicit RepricingLock(FileLock lock) : lock_(std::move(lock)) {}
    FileLock lock_;
};

// The re-pricing backups of the site's DAT folder ("T*.bak" tables); none without a DAT store.
std::vector<std::string> repricingBackups(const std::string& siteFolder);

// Every backup of the site back in place of its monthly table, all in one transaction (a
// half-restored period would mix priced and re-priced calls); then the work table munka.dbf is
// emptied (its calls are in the backups: priced again they would be filed twice) and
// "DAT/Recalc.inf" removed. The caller holds the site's re-pricing lock. Returns the monthly
// tables restored. Throws DbError or FileError.
std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder, const RepricingLock& held);

// Backups of a re-pricing whose program died, put back: nothing when the site has no backups or
// when a live re-pricing holds the lock (running is then set).
struct AbandonedRepricing {
    bool running = false;
    std::vector<std::string> restored;  // the monthly tables that got their backups back
};
AbandonedRepricing restoreAbandonedRepricing(const std::string& siteFolder);

}  // namespace klv
