#pragma once
// Replacing every occurrence of a pattern in a text.

#include <string>
#include <string_view>

namespace klv {

// Every occurrence of oldPat, from left to right, becomes newPat. Replaced text is not
// searched again, so a newPat that contains oldPat ("&" by "&amp;") is safe. An empty oldPat
// changes nothing.
void ReplaceAllIn(std::string& s, std::string_view oldPat, std::string_view newPat);

// A copy of s with every occurrence replaced as ReplaceAllIn does.
std::string ReplaceAllStr(std::string_view s, std::string_view oldPat, std::string_view newPat);

}  // namespace klv
