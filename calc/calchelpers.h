#pragma once
// Small helpers that the pricing run and the import readers share.

#include "common/datetime.h"
#include "common/trimtext.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace klv::calc {

// 12-character trunk port key: the node, zero fill, the port right-aligned ("01" + "123" gives
// "010000000123"). A port longer than 12 characters keeps its last 12. Characters of UTF-8
// text are counted, not bytes.
std::string MakeTrunkPort(std::string_view node, std::string_view port);

// The date of three number texts and true; 1990-01-01 and false when they form no date.
bool SafeEncodeDate(std::string_view year, std::string_view month, std::string_view day, Date& date);

// Reads a whole number with blanks around it; throws std::invalid_argument naming the text
// when it is not one.
int64_t ParseInteger(std::string_view text);

// A number as the import readers read raw record texts: leading blanks skipped, digits up to the
// first other character; no digits give 0. A leading "-" counts only when nothing follows the
// digits. Never throws; absurdly long digit runs stop growing instead of overflowing.
int64_t ReadWholeNumber(std::string_view text);

// hour * 3600 + minute * 60 + second of three number texts (read as ReadWholeNumber does).
int64_t HmsToSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds);

// Moves a moment back by `seconds`, across midnight(s) as needed.
void SubtractSeconds(Date& date, int64_t& secondsOfDay, int64_t seconds);

// At least two characters: "5" gives "05", " 7" gives "07", "" gives "00".
std::string PadTwoDigits(std::string_view text);

// The trimmed text without every character that is not a digit.
std::string DigitsOnly(std::string_view text);

// Duration of a raw record by the layout's duration mode ('0'..'3', see the readers); the texts
// are read as ReadWholeNumber does.
int64_t DecodeDuration(std::string_view hours, std::string_view minutes, std::string_view seconds, char mode,
                       int64_t startSeconds);

// "%3.2d:%2.2d:%2.2d" of hours, minutes and seconds: 3725 gives " 01:02:05".
std::string SecondsToText(int64_t seconds);

using klv::Trim;  // text without blanks at either end (common/trimtext.h)

// Text padded with blanks to `width` characters (UTF-8 characters counted); longer text stays.
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);

// The first `count` characters of a UTF-8 text (all of it when it is shorter).
std::string LeftChars(std::string_view text, size_t count);

// At most `maxBytes` bytes of a UTF-8 text, never cutting a character in two.
std::string CutUtf8(std::string_view text, size_t maxBytes);

}  // namespace klv::calc
