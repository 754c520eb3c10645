#pragma once
// A text of lines as programs hand lists of lines to one another: lines end in CR LF, LF or CR;
// the last line's end is optional and adds no empty line; an empty text holds no line.

#include <string>
#include <string_view>
#include <vector>

namespace klv {

std::vector<std::string> splitTextLines(std::string_view text);
// Every line followed by CR LF.
std::string joinTextLines(const std::vector<std::string>& lines);

}  // namespace klv
