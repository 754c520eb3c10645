#pragma once
// Text without the blanks (and control characters) at either end.

#include <string>
#include <string_view>

namespace klv {

// Every character up to and including " " is cut from both ends.
std::string Trim(std::string_view text);

}  // namespace klv
