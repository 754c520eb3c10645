/*
 * Returns a subview of the given text without the ASCII spaces, tabs, CRs and LFs at either end.
 */
#include "platform/text/trim.h"

namespace klv {

std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace klv
