#pragma once
// Fields of the lines of the mobile operators' bills: columns of a tab- or comma-separated line,
// amounts, the date and time texts of both bills, and durations in seconds as minutes and
// seconds.

#include <optional>
#include <string>
#include <string_view>

namespace klv::mobile {

// Field n (from 0) of a line whose fields are split by `separator`: what remains after deleting
// n times everything up to and including the first separator, cut before the next one. A line
// with fewer than n separators yields its last field for every higher n.
std::string separatedField(std::string_view line, char separator, int n);
inline std::string TabField(std::string_view line, int n) { return separatedField(line, '\t', n); }
inline std::string CommaField(std::string_view line, int n) { return separatedField(line, ',', n); }

// The fields of a line: its separators and one.
int fieldCount(std::string_view line, char separator);
// The fields of a line up to its last filled one: trailing fields that are empty or blank do not
// count (a line may end in separators without holding more).
int filledFieldCount(std::string_view line, char separator);

// Whether a line carries a charge: its net charge field (the last field of a line cut short)
// reads as an amount, and the line holds more than a label in its first field besides. A totals
// line (a label and the charge alone) carries none.
bool carriesCharge(std::string_view line, char separator, int netField);

// An amount as bills write it: an optional sign, digits whose thousands may be set apart by a
// blank ("1 234,50"; a no-break blank too), and a decimal comma or point. nullopt for anything
// else: an empty text, a duration ("0:45"), letters, two decimal marks. An amount that does not
// read is never taken for 0, which would make a real charge vanish from every cost list.
std::optional<double> billAmount(std::string_view text);

// The year typed by the user: a number; one or two digits are taken in the current century.
// 0 when the text is not a year.
int billYear(std::string_view text);

// The first operator's date and time without the year, "MM. DD. hh:mm:ss" (the point after the
// day may be missing, the seconds too), read in the given year; 0 when it does not read as a
// valid date and time.
double ParseTMobilTime(int year, std::string_view text);
// The month of such a text, 0 when it does not read.
int tmobilMonth(std::string_view text);
// Whether a text is written as such a date and time (its numbers with their points and colons),
// also when they make no date, as "13. 45. 25:00:00" does.
bool tmobilTimeForm(std::string_view text);

// The second operator's 14 digits "YYYYMMDDhhmmss" (date field and time field joined); 0 when
// they are not a valid date and time.
double ParsePannonTime(std::string_view text);

// A whole number of seconds as minutes, ":" and two-digit seconds: 125 gives "2:05". A text that
// is not a whole number stays as it is.
std::string SecondsToMinSec(std::string_view seconds);

}  // namespace klv::mobile
