#include "repricing/repricingrun.h"

#include "platform/fs/sitelock.h"
#include "platform/store/database.h"
#include "repricing/recalcinf.h"
#include "repricing/repricingrestore.h"

namespace klv {

RepricingRun runRepricing(const std::string& siteFolder, const std::function<bool()>& move,
                          const std::function<bool()>& price, const std::function<void()>& whileWaiting,
                          std::chrono::milliseconds wait)
{
    RepricingRun run;
    const auto lock = SiteLock::acquire(siteFolder, SiteLockKind::Repricing, wait, whileWaiting);
    if (!lock)
        return run;
    run.started = true;
    // Backups found under the lock are those of a re-pricing whose program died: back first, so
    // that this one starts from the months as they were.
    if (!repricingBackups(siteFolder).empty())
        run.undone = restoreRepricingBackups(siteFolder);
    if (!move())
        return run;
    if (!price()) {
        restoreRepricingBackups(siteFolder);
        return run;
    }
    run.priced = true;
    Database site(siteFolder);
    site.dropTable(kRepricingWorkTable);
    return run;
}

}  // namespace klv
