#pragma once
// How text is cleaned before the store writes it into a column.

#include <string_view>

namespace klv {

// Cuts trailing blanks and, with width > 0, cuts the text to that many characters (UTF-8 code
// points), then cuts the blanks the cut left at its end. An empty result means NULL.
std::string_view cleanColumnText(std::string_view text, int width);

// The width n of a column declared CHAR(n), VARCHAR(n) or CHARACTER(n); 0 for every other type.
int declaredTextWidth(std::string_view declaredType);

}  // namespace klv
