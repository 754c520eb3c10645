/*
 * Reports an import's wait beside a re-pricing once, to klvcalc.log, the event log and the host's
 * message, naming either the repriced month or the broken lock.
 */
#include "calc/repricingwait.h"

#include "calc/calclog.h"
#include "calc/calcwords.h"
#include "platform/notify/notifier.h"
#include "repricing/repricingwait.h"

namespace klv::calc {

void tellRepricingWait(const CalcSettings& s, const SiteLockState& lock, const std::string& monthTable)
{
    // A wait already told for this re-pricing is only counted as a repeated error.
    if (!firstRepricingWait(s.siteFolder, lock)) {
        noteRepeatedError();
        return;
    }
    const WordTable& words = calcWords();
    std::string text = "[" + s.site.sysName + "] ";
    // An empty problem means a sound lock; otherwise the month named is the backed-up one.
    if (lock.problem.empty()) {
        text += words.text("@cRepricing", s.language);
        if (!monthTable.empty())
            text += " " + words.text("@cRepricedMonth", s.language) + " " + monthTable;
    } else {
        text += words.text("@cRepricingLockBroken", s.language) + " " + lock.problem;
        if (!monthTable.empty())
            text += " " + words.text("@cBackedUpMonth", s.language) + " " + monthTable;
    }
    WriteCalcLog(s.dbFolder, "(TextImp) " + text);
    AddLogEntry(s.dbFolder, s.maxLogSize, programFileName(), text);
    showError(text);
}

}  // namespace klv::calc
