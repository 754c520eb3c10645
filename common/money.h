#pragma once
// Rounding of amounts and prices, and their fixed-point text. Every rounding of money in
// the system goes through here.
//
// Rounding works on the shortest decimal form of the double (the digits it prints as), not on
// its binary value: 2.675 is a tie at two decimals although its binary value lies below it.

#include <string>

namespace klv {

// To `decimals` places (0 and up), a tie going to the even neighbour: the program-code
// rounding of prices and amounts. 12.25 gives 12.2 and 12.75 gives 12.8 at one decimal.
double roundHalfEven(double value, int decimals);

// To `decimals` places, a tie going up (towards plus infinity): the "add 0.5 and cut" of the
// local-SQL statements, after scaling. 12.25 gives 12.3; -12.25 gives -12.2; -12.26 gives -12.3.
double roundHalfUp(double value, int decimals);

// Fixed-point text with `decimals` places and a decimal point, no grouping, no leading blanks;
// a tie rounds away from zero as the display formats did. A value that rounds to zero has no
// minus sign. Money is shown with formatFixed(value, 2).
std::string formatFixed(double value, int decimals);

// `percent` per cent of `amount` in whole cents: the amount is rounded to cents, and the
// share of those cents rounded to a cent again, each tie to even.
double PercentOf(int percent, double amount);

}  // namespace klv
