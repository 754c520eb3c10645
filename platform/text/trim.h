// Blanks cut from both ends of a text: spaces, tabs and line breaks.
#pragma once

#include <string_view>

namespace klv {

// A view into text without its leading and trailing spaces, tabs, CRs and LFs. Keep the text
// alive while the view is in use: std::string(trimBlanks(temporary)) in one expression.
std::string_view trimBlanks(std::string_view text);

}  // namespace klv
