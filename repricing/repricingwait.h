#pragma once
// An import that finds its site being re-priced files nothing and waits: while the re-pricing
// prices its calls it holds the site's import lock, and before that a month it moved out would
// lose new calls again when its backup is put back. Both are one wait, told once per re-pricing:
// the first import that waits for it tells it, the later ones, in this program or in the next
// (the batch program imports every minute, its "/closeafter" runs follow each other), count the
// wait as a failure of their run without a word. The wait told is kept in the site folder
// ("klvimport.wait") in the program's own words: the note of the re-pricing lock's holding as
// this system writes it, or what is wrong with a lock file that cannot be one (a pipe, a link
// ...): then nobody can tell whether a re-pricing runs, and the calls wait until it is mended.

#include "platform/fs/sitelock.h"

#include <string>

namespace klv {

// The site's re-pricing lock as a waiting import sees it.
SiteLockState repricingLockState(const std::string& siteFolder);

// True for the first wait for this state of the lock (its holding, or its problem); it is kept as
// told.
bool firstRepricingWait(const std::string& siteFolder, const SiteLockState& lock);

}  // namespace klv
