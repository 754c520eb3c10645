/*
 * Runs a re-pricing under the site's lock. Without the lock nothing runs and started stays false.
 * price runs only after move succeeds, and munka.dbf is dropped only when both succeed.
 */
#include "main/core/repricing/repricingrun.h"

#include "platform/fs/repricingbackups.h"
#include "platform/store/database.h"

namespace klv {

RepricingRun runRepricing(const std::string& siteFolder, const std::function<bool()>& move,
                          const std::function<bool()>& price, const std::function<void()>& whileWaiting,
                          std::chrono::milliseconds wait)
{
    RepricingRun run;
    const auto lock = RepricingLock::acquire(siteFolder, wait, whileWaiting);
    if (!lock)
        return run;
    run.started = true;
    if (move() && price()) {
        run.priced = true;
        Database site(siteFolder);
        // A failed price leaves munka.dbf in place.
        site.dropTable("munka.dbf");
    }
    return run;
}

}  // namespace klv
