#pragma once
// Fields of the lines of the mobile operators' bills: columns of a tab- or comma-separated line,
// amounts, the date and time texts of both bills, and durations in seconds as minutes and
// seconds.

#include <string>
#include <string_view>

namespace klv::mobile {

// Field n (from 0) of a line whose fields are split by `separator`: what remains after deleting
// n times everything up to and including the first separator, cut before the next one. A line
// with fewer than n separators yields its last field for every higher n.
std::string separatedField(std::string_view line, char separator, int n);
inline std::string TabField(std::string_view line, int n) { return separatedField(line, '\t', n); }
inline std::string CommaField(std::string_view line, int n) { return separatedField(line, ',', n); }

// An amount of a bill: "," counts as the decimal point; a text holding ":" (a duration) or one
// that is not a plain decimal number (spaces, thousands separators) gives 0.
double billAmount(std::string_view text);
inline double TabFieldNumber(std::string_view line, int n) { return billAmount(TabField(line, n)); }
inline double CommaFieldNumber(std::string_view line, int n) { return billAmount(CommaField(line, n)); }

// The year typed by the user: a number; one or two digits are taken in the current century.
// 0 when the text is not a year.
int billYear(std::string_view text);

// The first operator's date and time without the year, "MM. DD. hh:mm:ss" (the point after the
// day may be missing, the seconds too), read in the given year; 0 when it does not read as a
// valid date and time.
double ParseTMobilTime(int year, std::string_view text);
// The month of such a text, 0 when it does not read.
int tmobilMonth(std::string_view text);

// The second operator's 14 digits "YYYYMMDDhhmmss" (date field and time field joined); 0 when
// they are not a valid date and time.
double ParsePannonTime(std::string_view text);

// A whole number of seconds as minutes, ":" and two-digit seconds: 125 gives "2:05". A text that
// is not a whole number stays as it is.
std::string SecondsToMinSec(std::string_view seconds);

}  // namespace klv::mobile
