#pragma once
// How the desktop program shows dates, times and money: the formats its main window sets for
// the whole program at start ("yyyy.mm.dd", "hh:mm:ss", two decimals and the currency text).

#include "common/datetime.h"

#include <string>
#include <string_view>

namespace klv {

// "yyyy.mm.dd".
std::string DateToStr(const Date& date);
// "hh:mm:ss".
std::string TimeToStr(const Time& time);
// "yyyy.mm.dd hh:mm:ss".
std::string DateTimeToStr(const DateTime& when);

// The run-time currency string put after an amount (" Ft" at start: it brings its own blank).
std::string currencyString();
void setCurrencyString(std::string_view text);
// An amount with two decimals followed by the currency string: 12.5 gives "12.50 Ft".
std::string CurrToStr(double amount);
// An amount in the system's currency format, as people read it: two decimals after a decimal
// comma, the thousands grouped by blanks, then the currency string: 1169.5 gives "1 169,50 Ft".
std::string moneyText(double amount);

}  // namespace klv
