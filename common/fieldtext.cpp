/*
 * Pads texts to a width counted in UTF-8 characters rather than bytes, so an accented letter takes
 * one place.
 */
#include "common/fieldtext.h"

#include "common/utf8text.h"

#include <algorithm>

namespace klv {

std::string PadFieldText(FieldKind kind, int width, std::string_view text)
{
    constexpr long kMaxPad = 30;
    const long length = static_cast<long>(utf8Length(text));
    if (width <= length)
        return std::string(text);
    // The padding is capped at 30 blanks, so a text can come back narrower than width; character
    // fields are padded on the right, all others on the left.
    const std::string pad(static_cast<size_t>(std::min<long>(width - length, kMaxPad)), ' ');
    return kind == FieldKind::Character ? std::string(text) + pad : pad + std::string(text);
}

std::string padRight(std::string_view text, size_t width)
{
    const size_t length = utf8Length(text);
    return length >= width ? std::string(text) : std::string(text) + std::string(width - length, ' ');
}

std::string padLeft(std::string_view text, size_t width)
{
    const size_t length = utf8Length(text);
    return length >= width ? std::string(text) : std::string(width - length, ' ') + std::string(text);
}

}  // namespace klv
