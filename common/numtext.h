#pragma once
// Numbers in text: the program's decimal separator and the checks of numeric input.

#include <optional>
#include <string>
#include <string_view>

namespace klv {

// The program's decimal separator. Until a program sets one it follows the C library's
// current locale (Qt programs take the user's locale at start).
char decimalSeparator();
void setDecimalSeparator(char separator);

// Whole text (leading blanks allowed) is a 32-bit integer.
bool IsIntStr(std::string_view text);

// Text is a number written with the program's decimal separator; never throws.
bool IsFloatStr(std::string_view text);

// The number a text holds: optional sign, digits with at most one `separator`, an optional
// exponent; blanks around it are allowed. nullopt when anything else is in the text or the
// number is out of range.
std::optional<double> parseFloatStr(std::string_view text, char separator);

inline int MinInt(int a, int b) { return a < b ? a : b; }

// Four decimals and a decimal point, no leading blanks: 12.5 gives "12.5000".
std::string FloatToStr4(double value);

// A whole number of at least two digits, a zero before one digit: 7 gives "07" (dates, times).
std::string twoDigits(int value);

}  // namespace klv
