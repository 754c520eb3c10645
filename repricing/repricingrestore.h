// Putting back what a re-pricing moved out, the one way every program does it. A re-pricing
// (repricingrun.h) copies each monthly call table it touches to its backup ("DAT/TO240300.bak",
// listed in "DAT/Recalc.inf") and moves the period's calls into the work table munka.dbf. When
// it stops, fails or dies, its backups go back in place of their monthly tables: the re-pricing
// itself does so when it stops or fails, and every program that reads the monthly tables does so
// for a re-pricing whose program died (backups with nobody's re-pricing lock on them) at its
// start, the batch program in every cycle too.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klv {

// The re-pricing backups of the site's DAT folder ("T*.bak" tables); none without a DAT store.
std::vector<std::string> repricingBackups(const std::string& siteFolder);

// The restore. The work table munka.dbf is emptied first, in a commit of its own: its calls are
// those of the backups, and a copy of them left beside the restored months would be filed twice
// by the next pricing, while a restore cut short after it leaves the backups for the next
// restore. Then "DAT/Recalc.inf" goes, and each backup of the DAT folder takes the place of its
// monthly table, all in one transaction. The caller holds the site's re-pricing lock. Returns the
// monthly tables restored. Throws DbError or FileError.
std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder);
// The same for the backups of these monthly tables only (those a re-pricing made itself: a
// backup it found is another's).
std::vector<std::string> restoreRepricingBackups(const std::string& siteFolder,
                                                 const std::vector<std::string>& monthTables);

// Backups of a re-pricing whose program died, put back: nothing when the site has none, or when
// a live re-pricing holds the lock (running is then set). beforeRestore runs once the backups are
// known to be a dead one's, under the lock (a window says what follows).
struct DeadRepricing {
    bool running = false;
    std::vector<std::string> restored;  // the monthly tables that got their backups back
};
DeadRepricing restoreDeadRepricing(const std::string& siteFolder, const std::function<void()>& beforeRestore = {});

// A site as a program knows it.
struct RepricedSite {
    std::string name;
    std::string folder;
};
struct SiteRestore {
    RepricedSite site;
    DeadRepricing outcome;
    std::string error;  // the restore failed: the backups stay for the next attempt
};
// restoreDeadRepricing over every site (each folder once); one site's failure does not keep the
// others from theirs. Only the sites that had something restored or failed are returned.
std::vector<SiteRestore> restoreDeadRepricings(const std::vector<RepricedSite>& sites);

// restoreDeadRepricings as a program without a window runs it: each restore goes into the event
// log of the shared data folder as user's, and each restore and each failure to tell (error set
// for a failure), for the program's own log; language as in repricingUndoneText.
using RestoreTeller = std::function<void(const std::string& line, bool error)>;
void restoreDeadRepricingsTold(const std::vector<RepricedSite>& sites, const std::string& sharedDataPath,
                               const std::string& user, int language, const RestoreTeller& tell);

// The line of the event log and of a program's log for a restore:
// "[<site>] A re-pricing that broke off was undone; ...: TO240300.dbf, TO240400.dbf", in the
// language (0 Hungarian, 1 English, 2 Romanian).
std::string repricingUndoneText(const std::string& siteName, const std::vector<std::string>& monthTables, int language);

}  // namespace klv
