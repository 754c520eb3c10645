/*
 * Cuts every byte up to 0x20 from both ends; bytes of UTF-8 characters, all 0x80 or above, stay
 * because each is compared unsigned.
 */
#include "common/trimtext.h"

namespace klv {

std::string Trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

}  // namespace klv
