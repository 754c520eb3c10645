#pragma once
// The official and private marks of a list's calls: the user's own marking in the list viewer
// and the writing of those marks into the site's customer-number register.

#include "platform/rights/rightproof.h"

#include <string>

namespace klv {
class Database;
}

namespace klv::lists {

// The mark a double click gives: "I" becomes "H", "H" becomes "M", "M" becomes "I"; anything else
// stays as it is.
std::string nextMark(const std::string& mark);

// The register number of a called number: the trunk group's area code in front, or "06" and the
// site's own area code when the group has none; a number that begins with "0" stands alone.
// Cut to the register's width.
std::string registerNumber(const std::string& called, const std::string& trunkAreaCode,
                           const std::string& siteAreaCode);

// F9 on one call: a private mark that the register does not hold yet registers the number as
// private, an official one as official; a mark the register already holds (OFFICIAL equal to
// OO) takes the number out of the register. Writes UGYFEL.DBF of the site folder and returns the
// call's new OO: "H", "M" or "I" after a removal. Throws DbError.
std::string writeMarkToRegister(RightProof<rights::Numbers> right, Database& site, const std::string& number,
                                const std::string& official, const std::string& oo);

}  // namespace klv::lists
