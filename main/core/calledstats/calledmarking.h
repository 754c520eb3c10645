#pragma once
// Declaring a called number official, private or unknown from the called-number statistics: the
// number goes into (or out of) the site's customer-number register UGYFEL.DBF, and the calls to
// it over the trunk groups of its area prefix in the collected period (gyujto.dbf) take the mark.

#include "main/core/calledstats/calledstatistics.h"
#include "platform/rights/rightproof.h"

#include <functional>
#include <optional>
#include <string>

namespace klv {
class Database;
}

namespace klv::calledstats {

enum class CallType { Official, Private, Unknown };

// The register key of a row: the number, with the trunk group's area prefix in front when it
// does not begin with "0"; cut to 16 characters unless told otherwise.
std::string calledRegisterKey(const CalledStatRow& row, bool cut = true);

// Asked for the name of a number newly declared official or private, given the default (the
// key); nullopt keeps the default.
using AskName = std::function<std::optional<std::string>(CallType type, const std::string& defaultName)>;

// Writes the choice for the row. Official or private on a row already of that type does nothing
// and returns false. askName, when given, is asked before the register is written; a number
// already in the register keeps its name. Throws DbError.
bool setCallType(RightProof<rights::Called> right, Database& site, const CalledStatRow& row, CallType type,
                 const AskName& askName = {});

}  // namespace klv::calledstats
