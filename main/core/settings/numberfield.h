// Numbers in the edit fields of the settings windows, written and read with the program's
// decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klv {

// Up to four decimals, trailing zeros dropped: 1 gives "1", 12.5 gives "12,5" with a comma.
std::string numberFieldText(double value);
// The number a field holds (blanks around it allowed); nullopt when it holds none.
std::optional<double> numberFieldValue(std::string_view text);

}  // namespace klv
