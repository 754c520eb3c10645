#pragma once
// Durations and times of day as "h:mm:ss" texts and back.

#include <string>
#include <string_view>

namespace klv {

// "h:mm:ss": hours without padding or limit, minutes and seconds two digits.
// 3725 gives "1:02:05", 90000 gives "25:00:00"; a negative duration gets a "-" in front.
std::string SecToTimeStr(int seconds);

// "hh:mm:ss", "mm:ss" or "ss" with any one-character separator, read from the right in
// two-character parts; a missing part counts 0 and longer hour parts lose their leading digits
// ("123:04:05" reads 23 hours). Each part is read up to its first non-digit.
int TimeStrToSec(std::string_view text);

// "hh:mm:ss" by fixed positions: characters 1-2, 4-5 and 7-8.
int FixedTimeStrToSec(std::string_view text);

}  // namespace klv
