#pragma once
// The fees of a tariff as the tariff editor shows them: per unit as stored, or per minute net
// or gross of VAT, and back from what the user typed.

#include <optional>
#include <string>

namespace klv {

enum class FeeDisplay { Unit = 0, NetPerMinute = 1, GrossPerMinute = 2 };

// The shown text of a connection fee (four decimals).
std::string shownConnectionFee(double stored, FeeDisplay display, int vatPercent);
// The shown text of a unit fee: "None" in the per-minute displays of a tariff without units.
std::string shownUnitFee(double stored, FeeDisplay display, int unitLength, int vatPercent);

// A typed fee: a number with "." or "," as the decimal point; nullopt for anything else.
std::optional<double> typedFee(const std::string& text);
// The stored value of a typed fee.
double storedConnectionFee(double typed, FeeDisplay display, int vatPercent);
double storedUnitFee(double typed, FeeDisplay display, int unitLength, int vatPercent);

}  // namespace klv
