/*
 * Converts tariff fees between the stored per-unit values and the editor's per-unit, net
 * per-minute and gross per-minute displays, and parses typed fees. For the same display, a
 * positive unit length and the same VAT rate, the stored* functions undo what the shown* functions
 * did.
 */
#include "main/core/masterdata/tarifffees.h"

#include "common/money.h"
#include "common/numtext.h"

#include <algorithm>

namespace klv {

namespace {

// Example: 27 percent gives a factor of 1.27.
double vatFactor(int vatPercent) { return 1.0 + vatPercent / 100.0; }

}  // namespace

std::string shownConnectionFee(double stored, FeeDisplay display, int vatPercent)
{
    return formatFixed(display == FeeDisplay::GrossPerMinute ? stored * vatFactor(vatPercent) : stored, 4);
}

std::string shownUnitFee(double stored, FeeDisplay display, int unitLength, int vatPercent)
{
    if (display == FeeDisplay::Unit)
        return formatFixed(stored, 4);
    if (unitLength <= 0)
        return "None";
    // Example: a fee of 0.5 per 20-second unit is 60/20*0.5 = 1.5 per minute, or 1.905 gross at 27
    // percent.
    double perMinute = 60.0 / unitLength * stored;
    if (display == FeeDisplay::GrossPerMinute)
        perMinute *= vatFactor(vatPercent);
    return formatFixed(perMinute, 4);
}

std::optional<double> typedFee(const std::string& text)
{
    std::string t = text;
    // Commas become points, so "1,5" parses as 1.5.
    std::replace(t.begin(), t.end(), ',', '.');
    return parseFloatStr(t, '.');
}

double storedConnectionFee(double typed, FeeDisplay display, int vatPercent)
{
    return display == FeeDisplay::GrossPerMinute ? typed / vatFactor(vatPercent) : typed;
}

double storedUnitFee(double typed, FeeDisplay display, int unitLength, int vatPercent)
{
    double value = typed;
    if (display == FeeDisplay::GrossPerMinute)
        value /= vatFactor(vatPercent);
    // Without a positive unit length, a per-minute entry is stored without the unit conversion.
    if (display != FeeDisplay::Unit && unitLength > 0)
        value /= 60.0 / unitLength;
    return value;
}

}  // namespace klv
