#pragma once
// Field values padded to a column width for fixed-width text output.

#include <string>
#include <string_view>

namespace klv {

enum class FieldKind {
    Character,  // text fields: padded after the text
    Other,      // numbers, dates and the rest: padded in front
};

// The text padded with blanks to `width` characters, at most 30 blanks added; a text as long
// as the width or longer is returned unchanged.
std::string PadFieldText(FieldKind kind, int width, std::string_view text);

// The text filled with blanks after it (padRight) or in front of it (padLeft) to `width`
// characters of UTF-8; a longer text is returned whole.
std::string padRight(std::string_view text, size_t width);
std::string padLeft(std::string_view text, size_t width);

}  // namespace klv
