#include "platform/store/textclean.h"

namespace klv {

namespace {
std::string_view cutTrailingBlanks(std::string_view s)
{
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return s.substr(0, n);
}
}  // namespace

std::string_view cleanColumnText(std::string_view text, int width)
{
    text = cutTrailingBlanks(text);
    if (width > 0 && text.size() > static_cast<size_t>(width)) {
        // Count code points; continuation bytes (10xxxxxx) do not start a character.
        size_t chars = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                if (chars == static_cast<size_t>(width))
                    break;
                ++chars;
            }
        }
        text = cutTrailingBlanks(text.substr(0, i));
    }
    return text;
}

}  // namespace klv
