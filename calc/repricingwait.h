#pragma once
// An import that waits beside its site's re-pricing tells it once per re-pricing
// (repricing/repricingwait.h): the first import that waits writes klvcalc.log, the event log and
// the host's message, the later ones count the wait as a failure of their run without a word.

#include "calc/calcsettings.h"
#include "platform/fs/sitelock.h"

#include <string>

namespace klv::calc {

// The import files nothing because of the site's re-pricing, whose lock is in this state;
// monthTable: the month moved out that the calls belong to (empty while a re-pricing prices and
// holds the site). A lock file that cannot be one is told with what is wrong with it.
void tellRepricingWait(const CalcSettings& s, const SiteLockState& lock, const std::string& monthTable);

}  // namespace klv::calc
