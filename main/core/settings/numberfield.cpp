/*
 * Formats to four fixed decimals, trims the trailing zeros, and parses with the same decimal
 * separator.
 */
#include "main/core/settings/numberfield.h"

#include "common/money.h"
#include "common/numtext.h"

namespace klv {

std::string numberFieldText(double value)
{
    std::string text = formatFixed(value, 4);
    if (const size_t dot = text.find('.'); dot != std::string::npos) {
        // 12.5000 becomes 12.5, and its dot is then replaced by the separator; 3.0000 loses its
        // dot entirely and becomes "3".
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        else
            text[dot] = decimalSeparator();
    }
    return text;
}

std::optional<double> numberFieldValue(std::string_view text) { return parseFloatStr(text, decimalSeparator()); }

}  // namespace klv
