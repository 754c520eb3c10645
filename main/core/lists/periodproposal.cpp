/*
 * Proposes a period by trying three sources in turn: the profile's own period, then the site's
 * last collected outgoing period, then the last whole month before today.
 */
#include "main/core/lists/periodproposal.h"

#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/periodcollection.h"

namespace klv::lists {

namespace {

bool holdsTime(const DateTime& start, const DateTime& end) { return start.isValid() && end.isValid() && start < end; }

}  // namespace

ProposedPeriod proposedPeriod(const FilterProfile& profile, Database& site, const Date& today)
{
    if (holdsTime(profile.dtKezd, profile.dtBef))
        return {profile.dtKezd, profile.dtBef};
    if (const std::optional<ListInfo> collected = readListInfo(site, kOutgoingInfo);
        collected && holdsTime(collected->ki, collected->vi))
        return {collected->ki, collected->vi};
    // The first of this month less one day is the previous month's last day, so a March today
    // gives the whole of February, to 23:59.
    const Date lastDay = Date{today.year, today.month, 1}.addDays(-1);
    return {DateTime{Date{lastDay.year, lastDay.month, 1}, Time{}}, DateTime{lastDay, Time::fromHms(23, 59, 0)}};
}

}  // namespace klv::lists
