#pragma once
// Replacing every occurrence of a pattern in a text.

#include <initializer_list>
#include <string>
#include <string_view>

namespace klv {

// Every occurrence of oldPat, from left to right, becomes newPat. Replaced text is not
// searched again, so a newPat that contains oldPat ("&" by "&amp;") is safe. An empty oldPat
// changes nothing.
void ReplaceAllIn(std::string& s, std::string_view oldPat, std::string_view newPat);

// A copy of s with every occurrence replaced as ReplaceAllIn does.
std::string ReplaceAllStr(std::string_view s, std::string_view oldPat, std::string_view newPat);

// A word-table text with its places %1 to %9 filled from `args` in one pass, so that an argument
// holding "%2" (a file name may) is never filled again. A place without its argument stays as it is.
std::string FillArgs(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace klv
