/*
 * Holds the program-wide decimal separator and checks and parses numeric text. decimalSeparator
 * takes a separator set by setDecimalSeparator, else the locale's one-character decimal point,
 * else '.'. IsFloatStr passes that separator to parseFloatStr, which rebuilds the number with '.'
 * and converts it with from_chars. The separator is an atomic char, so each read and write is a
 * single load or store.
 */
#include "common/numtext.h"

#include "common/money.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <limits>

namespace klv {

namespace {

// 0: not set by the program, follow the locale.
std::atomic<char> gDecimalSeparator{0};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

char decimalSeparator()
{
    const char set = gDecimalSeparator.load();
    if (set != 0)
        return set;
    const std::lconv* conv = std::localeconv();
    // A locale decimal point longer than one byte cannot be returned as a char, so it falls back
    // to '.'.
    if (conv && conv->decimal_point && conv->decimal_point[0] != '\0' && conv->decimal_point[1] == '\0')
        return conv->decimal_point[0];
    return '.';
}

void setDecimalSeparator(char separator) { gDecimalSeparator.store(separator); }

bool IsIntStr(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size())
        return false;
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!isDigit(text[pos]))
            return false;
        value = value * 10 + (text[pos] - '0');
        // Stopping once the value passes 2^31 keeps the int64 from overflowing on long digit runs;
        // 2147483648 itself is let through for the negative case.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return false;
    }
    // Only a minus sign allows 2147483648, the magnitude of the 32-bit minimum.
    return negative || value <= std::numeric_limits<int32_t>::max();
}

std::optional<double> parseFloatStr(std::string_view text, char separator)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    // Rebuilt with a decimal point so that from_chars does the exact conversion.
    std::string number;
    number.reserve(end - begin);
    size_t pos = begin;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-')
            number += '-';
        ++pos;
    }
    size_t digits = 0;
    bool point = false;
    for (; pos < end; ++pos) {
        const char c = text[pos];
        if (isDigit(c)) {
            number += c;
            ++digits;
        } else if (c == separator && !point) {
            number += '.';
            point = true;
        } else {
            break;
        }
    }
    // Digits on both sides of the separator count together, so ".5" and "5." parse but a lone
    // separator does not.
    if (digits == 0)
        return std::nullopt;
    if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
        number += 'e';
        ++pos;
        if (pos < end && (text[pos] == '+' || text[pos] == '-'))
            number += text[pos++];
        size_t expDigits = 0;
        for (; pos < end && isDigit(text[pos]); ++pos, ++expDigits)
            number += text[pos];
        if (expDigits == 0)
            return std::nullopt;
    }
    if (pos != end)
        return std::nullopt;

    double value = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports out of range for a value such as 1e400, which gives nullopt.
    if (ec != std::errc() || ptr != number.data() + number.size())
        return std::nullopt;
    return value;
}

bool IsFloatStr(std::string_view text) { return parseFloatStr(text, decimalSeparator()).has_value(); }

std::string FloatToStr4(double value) { return formatFixed(value, 4); }

std::string twoDigits(int value)
{
    // The sign is taken off before padding and put back in front: -7 gives "-07".
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 2)
        digits.insert(0, 1, '0');
    return value < 0 ? "-" + digits : digits;
}

}  // namespace klv
