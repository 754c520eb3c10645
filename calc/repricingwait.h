#pragma once
// An import that finds a month of its site being re-priced files nothing and waits. It says so
// once: the first import of the site that waits, since the site last filed its calls, tells
// klvcalc.log, the event log and the host; the next ones of the same wait keep quiet, or a host
// that imports every minute would fill the event log with the same two lines.

#include <string>

namespace klv::calc {

// True for the site's first import that waits since its calls were last filed.
bool firstRepricingWait(const std::string& siteFolder);
// The site's calls were filed: a later wait is a new one.
void repricingWaitEnded(const std::string& siteFolder);

}  // namespace klv::calc
