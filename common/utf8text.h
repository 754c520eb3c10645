#pragma once
// UTF-8 pieces that the text helpers share: code points in and out, and the single-byte
// code page conversion by a table of 256 code points.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace klv {

// Appends one code point as UTF-8 (1 to 4 bytes); a value that is no character
// (a surrogate or above U+10FFFF) becomes U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// The characters of a UTF-8 text; a byte that starts no valid sequence counts as one
// character of its own value (never a digit or a blank).
std::u32string toCodePoints(std::string_view utf8);

// Number of characters, counted as toCodePoints counts them.
size_t utf8Length(std::string_view utf8);

// At most maxBytes bytes of a UTF-8 text, never cutting a character in two.
std::string cutUtf8Bytes(std::string_view utf8, size_t maxBytes);

// Whether a text, without its trailing blanks (which the tables do not keep), has more than
// maxChars characters.
bool longerThan(std::string_view utf8, size_t maxChars);

// A text that is longer than maxChars characters (longerThan) cut to maxChars characters whose
// last one is "…", so that whoever reads it sees that it was cut; any other text without its
// trailing blanks.
std::string cutWithMark(std::string_view utf8, size_t maxChars);

// Single-byte text to UTF-8, each byte mapped through the code page's table.
std::string ToUtf8ByTable(std::string_view bytes, const std::array<char32_t, 256>& table);

}  // namespace klv
