/*
 * Reads and writes UTF-8 one sequence at a time. decodeOne is the shared reader, and each caller
 * that meets a byte starting no valid sequence steps over that single byte, so toCodePoints,
 * utf8Length and cutWithMark count characters the same way. appendUtf8 is the writer, used for the
 * mark of cutWithMark and for each mapped byte of ToUtf8ByTable. cutUtf8Bytes works on bytes alone
 * and only looks at continuation bits.
 */
#include "common/utf8text.h"

namespace klv {

namespace {

// Length of the valid UTF-8 sequence at text[pos] and its code point; 0 when none starts there.
size_t decodeOne(std::string_view text, size_t pos, char32_t& cp)
{
    // Callers pass pos below the size; later positions are read only after the length check below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The lead byte sets the length, its payload bits and the least value that length may carry:
    // 0xC3 (110xxxxx) gives 2, bits 00011 and minimum 0x80, so a two-byte form of an ASCII value
    // is refused.
    size_t len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
        cp = b0 & 0x07;
    } else {
        // A continuation byte (10xxxxxx) or a byte from 0xF8 up starts no sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, checked before any further byte is
    // read.
    if (pos + len > text.size())
        return 0;
    for (size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Six bits from each continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Here cp lies in 0x10000..0x10FFFF, so cp >> 18 fits the three payload bits of the lead
        // byte.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string toCodePoints(std::string_view utf8)
{
    std::u32string out;
    // A text never has more characters than bytes.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const size_t len = decodeOne(utf8, pos, cp);
        if (len == 0) {
            // The byte is kept as its own value, so no byte is lost: a lone 0xE9 at the end
            // becomes U+00E9.
            out += static_cast<char32_t>(static_cast<unsigned char>(utf8[pos]));
            ++pos;
        } else {
            out += cp;
            pos += len;
        }
    }
    return out;
}

size_t utf8Length(std::string_view utf8)
{
    size_t count = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = 0;
        const size_t len = decodeOne(utf8, pos, cp);
        pos += len == 0 ? 1 : len;
        ++count;
    }
    return count;
}

namespace {

std::string_view withoutTrailingBlanks(std::string_view text)
{
    // Only spaces are cut, not tabs or other blanks.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool longerThan(std::string_view utf8, size_t maxChars) { return utf8Length(withoutTrailingBlanks(utf8)) > maxChars; }

std::string cutWithMark(std::string_view utf8, size_t maxChars)
{
    utf8 = withoutTrailingBlanks(utf8);
    if (!longerThan(utf8, maxChars))
        return std::string(utf8);
    std::string out;
    // With room for no character the mark does not fit either, so the result is empty.
    if (maxChars == 0)
        return out;
    size_t pos = 0;
    // Keeps maxChars - 1 characters and leaves the last place to the mark: "abcdef" with 3 gives
    // "ab…".
    for (size_t kept = 0; kept + 1 < maxChars && pos < utf8.size(); ++kept) {
        char32_t cp = 0;
        const size_t len = decodeOne(utf8, pos, cp);
        pos += len == 0 ? 1 : len;
    }
    // pos ends on a boundary as decodeOne counts them, so no valid sequence is split.
    out.assign(utf8.substr(0, pos));
    appendUtf8(out, U'\u2026');
    return out;
}

std::string ToUtf8ByTable(std::string_view bytes, const std::array<char32_t, 256>& table)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        appendUtf8(out, table[static_cast<unsigned char>(c)]);
    return out;
}

std::string cutUtf8Bytes(std::string_view utf8, size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return std::string(utf8);
    // utf8[cut] is in range because the text is longer than maxBytes; stepping back over
    // continuation bytes puts the cut before a lead byte: 61 C3 A9 with 2 stops at 1 and gives
    // "a".
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(utf8.substr(0, cut));
}

}  // namespace klv
