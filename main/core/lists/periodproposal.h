// The period the listing period window proposes for a profile.
#pragma once

#include "common/datetime.h"

namespace klv {
class Database;
}

namespace klv::lists {

struct FilterProfile;

struct ProposedPeriod {
    DateTime start, end;
};

// The period of the profile's last collection. A profile that never collected one holds an
// empty period (a new installation's "Default" is made with now to now): it gets the site's last
// collected period (gyujto.db of the site folder), or else the last whole month before today, to
// 23:59. Throws DbError when the collected period cannot be read.
ProposedPeriod proposedPeriod(const FilterProfile& profile, Database& site, const Date& today);

}  // namespace klv::lists
