/*
 * Each toggle ties Exit to Closable again, which overrides enableExit. Closing also waits for any
 * mail session to end.
 */
#include "batch/core/closerules.h"

namespace klv::batch {

void CloseRules::toggleClosable()
{
    closable_ = !closable_;
    exitEnabled_ = closable_;
}

bool CloseRules::mayClose(bool smtpConnected, bool smtpSending) const
{
    return exitEnabled_ && !smtpConnected && !smtpSending;
}

}  // namespace klv::batch
