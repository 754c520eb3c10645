/*
 * Converts text between UTF-8 and the single-byte code pages Windows-1250 and 852. Each code page
 * is held as its upper 128 code points: decoding builds a 256-entry table from them, and encoding
 * builds a list sorted by code point that it searches for each character. nextCodePoint is the
 * strict UTF-8 decoder behind both the validity check and the encoders. toUtf8Text uses that check
 * to decide whether outside text is kept as it is or read as Windows-1250.
 */
#include "platform/text/codepage.h"

#include "common/utf8text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace klv {

namespace {

// Upper halves (0x80..0xFF); the lower halves are ASCII.
constexpr char32_t kWindows1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Used only by encodeOem852 here; no decoder reads this code page.
constexpr char32_t kOem852High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,  // 80
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,  // 88
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,  // 90
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,  // A0
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,  // B0
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,  // D0
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,  // E0
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,  // E8
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,  // F8
};

// Marks a byte the code page leaves undefined; reverseOf leaves such bytes out, so encoding U+FFFD
// itself yields "?".
constexpr char32_t kReplacement = 0xFFFD;

// Builds the 256-entry byte-to-code-point table from an upper half.
std::array<char32_t, 256> fullTable(const char32_t (&high)[128])
{
    std::array<char32_t, 256> table{};
    for (int i = 0; i < 128; ++i)
        table[i] = char32_t(i);
    for (int i = 0; i < 128; ++i)
        table[128 + i] = high[i];
    return table;
}

// Code point to byte for the upper half, sorted by code point for a binary search.
using ReverseTable = std::vector<std::pair<char32_t, unsigned char>>;

// Pairs sort by code point first, which is the key lower_bound in encodeWith searches on.
ReverseTable reverseOf(const char32_t (&high)[128])
{
    ReverseTable out;
    for (int i = 0; i < 128; ++i)
        if (high[i] != kReplacement)
            out.emplace_back(high[i], static_cast<unsigned char>(128 + i));
    std::sort(out.begin(), out.end());
    return out;
}

// Decodes one well-formed UTF-8 sequence at pos; on success pos moves past it. A malformed
// sequence gives nullopt and leaves pos alone.
std::optional<char32_t> nextCodePoint(std::string_view s, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    size_t length;
    char32_t cp;
    char32_t minimum;
    // Lead bytes 0xC0 and 0xC1 fall to the else branch because they could only start overlong
    // forms, and 0xF5 and above would pass U+10FFFF. For C3 A9: cp starts as 0x03, then (0x03 <<
    // 6) | 0x29 = 0xE9, which meets the minimum of 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is malformed; this check also keeps the loop from
    // reading past the end.
    if (pos + length > s.size())
        return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 builds 0, below 0x800), values above U+10FFFF that an F4
    // lead byte allows, and UTF-16 surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += length;
    return cp;
}

std::string encodeWith(std::string_view utf8, const ReverseTable& reverse)
{
    std::string out;
    // Each code point or bad byte yields exactly one output byte, so the output never grows past
    // the input's length.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        std::optional<char32_t> cp = nextCodePoint(utf8, pos);
        if (!cp) {
            out.push_back('?');
            // Advancing by one byte only makes each byte of a malformed sequence its own "?", and
            // decoding picks up again at the next byte.
            ++pos;
            continue;
        }
        if (*cp < 0x80) {
            out.push_back(static_cast<char>(*cp));
            continue;
        }
        // Pairing with byte 0, the smallest, puts the search on the entry for *cp whenever one
        // exists.
        auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(*cp, static_cast<unsigned char>(0)));
        out.push_back(it != reverse.end() && it->first == *cp ? static_cast<char>(it->second) : '?');
    }
    return out;
}

}  // namespace

const std::array<char32_t, 256>& windows1250Table()
{
    // Built on the first call and shared afterwards.
    static const std::array<char32_t, 256> table = fullTable(kWindows1250High);
    return table;
}

std::string decodeWindows1250(std::string_view bytes) { return ToUtf8ByTable(bytes, windows1250Table()); }

// Empty input is valid; the first malformed sequence ends the scan.
bool isValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size())
        if (!nextCodePoint(bytes, pos))
            return false;
    return true;
}

std::string toUtf8Text(std::string_view bytes)
{
    // The choice covers the whole text: one invalid byte makes every byte be read as Windows-1250,
    // so multi-byte UTF-8 elsewhere in the same text turns into several Windows-1250 characters.
    return isValidUtf8(bytes) ? std::string(bytes) : decodeWindows1250(bytes);
}

std::string encodeWindows1250(std::string_view utf8)
{
    static const ReverseTable reverse = reverseOf(kWindows1250High);
    return encodeWith(utf8, reverse);
}

std::string encodeOem852(std::string_view utf8)
{
    static const ReverseTable reverse = reverseOf(kOem852High);
    return encodeWith(utf8, reverse);
}

}  // namespace klv
