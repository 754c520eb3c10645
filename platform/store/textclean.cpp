/*
 * Prepares text for storing in a column: trailing spaces are cut and, given a width, the text is
 * shortened to that many UTF-8 code points; declaredTextWidth reads that width from a column's
 * declared type.
 */
#include "platform/store/textclean.h"

#include <cctype>
#include <string>

namespace klv {

namespace {
std::string_view cutTrailingBlanks(std::string_view s)
{
    size_t n = s.size();
    // Only the space character counts; tabs and line ends stay.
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
                // Stops at the first byte of character width+1, so a multi-byte character keeps
                // all its bytes. With width 3, "ab cd" stops before 'c', giving "ab ", then "ab".
                if (chars == static_cast<size_t>(width))
                    break;
                ++chars;
            }
        }
        text = cutTrailingBlanks(text.substr(0, i));
    }
    return text;
}

int declaredTextWidth(std::string_view declared)
{
    std::string upper(declared);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "CHAR" anywhere in the type qualifies, so VARCHAR and CHARACTER do too; DECIMAL(10,2) gives
    // 0.
    if (upper.find("CHAR") == std::string::npos)
        return 0;
    const size_t open = upper.find('(');
    if (open == std::string::npos)
        return 0;
    int n = 0;
    // Reads the digits right after the first '(': "varchar(40)" gives 40, "CHAR(n)" gives 0.
    for (size_t i = open + 1; i < upper.size() && std::isdigit(static_cast<unsigned char>(upper[i])); ++i)
        n = n * 10 + (upper[i] - '0');
    return n;
}

}  // namespace klv
