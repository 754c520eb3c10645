#pragma once
// Called numbers and the customer-number register: the register key of a number's leading part
// on a trunk group with an area prefix, and the condition of the calls whose number begins with
// a given part.

#include "platform/store/value.h"

#include <string>

namespace klv::lists {

// The register holds numbers of at most 16 characters.
inline constexpr size_t kRegisterNumberWidth = 16;

// A leading part that begins with "0" (or a character sorting before it) is looked up as it is;
// any other part has the trunk group's area prefix put in front. Cut to the register's width.
std::string registerKey(const std::string& leadingPart, const std::string& trunkPrefix);

// "CALLED begins with :plo", written as a range so that an index on CALLED serves it and no
// character of the number acts as a wildcard. calledPrefixParams gives its two parameters.
std::string calledPrefixCondition();
Params calledPrefixParams(const std::string& leadingPart);

}  // namespace klv::lists
