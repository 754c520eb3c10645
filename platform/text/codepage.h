#pragma once
// Code pages of the old system's outside world. Tables and files for people hold UTF-8; raw
// call files, bills and pages from outside may come in Windows-1250, and character-mode
// printers take the OEM code page 852.

#include <array>
#include <string>
#include <string_view>

namespace klv {

// Unicode code point of every Windows-1250 byte. The five bytes that the code page leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) give U+FFFD, so that they show up as damage in a
// list instead of passing on as invisible control characters.
const std::array<char32_t, 256>& windows1250Table();

// Windows-1250 bytes to UTF-8.
std::string decodeWindows1250(std::string_view bytes);
// True for well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);
// Text from outside: kept when it is valid UTF-8, otherwise read as Windows-1250.
std::string toUtf8Text(std::string_view bytes);

// UTF-8 to Windows-1250; a character the code page lacks (and each byte of malformed UTF-8)
// becomes "?".
std::string encodeWindows1250(std::string_view utf8);
// UTF-8 to the OEM code page 852 of character-mode printers; the rest becomes "?".
std::string encodeOem852(std::string_view utf8);

}  // namespace klv
