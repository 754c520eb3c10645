/*
 * Escapes text for HTML and XML one byte at a time, replacing the five markup characters with
 * entities and dropping control bytes that XML does not allow.
 */
#include "common/markuptext.h"

namespace klv {

std::string escapeMarkup(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // The unsigned cast lets bytes of 0x80 and up, such as UTF-8 continuation bytes, pass
            // through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                break;
            out += c;
        }
    }
    return out;
}

}  // namespace klv
