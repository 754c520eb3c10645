#pragma once
// What a grid says when it refuses a typed value, in the program's language: the value in quotes
// and why ("'12x' nem szám").

#include "platform/grid/columntext.h"

#include <string>
#include <string_view>

namespace klv {

// A text that does not read as a value of the column's kind.
std::string notAValueText(ColumnKind kind, std::string_view typed);
// A text longer than the column's width in characters.
std::string tooLongText(std::string_view typed, int width);

}  // namespace klv
