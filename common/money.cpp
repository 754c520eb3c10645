#include "common/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace klv {

namespace {

enum class Tie { ToEven, Up, AwayFromZero };

// |value| = digits × 10^exponent, digits without leading zeros ("" for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal decimalOf(double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    char buf[64];
    // Shortest form that reads back as the same double, e.g. "2.675e+00".
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = text.find('e');
    for (const char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    const int exp10 = std::atoi(std::string(text.substr(e + 1)).c_str());
    d.exponent = exp10 - static_cast<int>(d.digits.size()) + 1;
    const size_t nonzero = d.digits.find_first_not_of('0');
    d.digits = nonzero == std::string::npos ? std::string() : d.digits.substr(nonzero);
    return d;
}

// Adds one to a string of decimal digits.
void increment(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Rounded to `decimals` places: the result has exponent -decimals.
Decimal rounded(Decimal d, int decimals, Tie tie)
{
    const int shift = d.exponent + decimals;  // scaled value = digits × 10^shift
    Decimal r;
    r.negative = d.negative;
    r.exponent = -decimals;
    if (shift >= 0) {
        r.digits = d.digits.empty() ? std::string() : d.digits + std::string(static_cast<size_t>(shift), '0');
        return r;
    }
    // Split into the kept whole part and the dropped fraction.
    const long keep = static_cast<long>(d.digits.size()) + shift;
    std::string fraction;
    if (keep > 0) {
        r.digits = d.digits.substr(0, static_cast<size_t>(keep));
        fraction = d.digits.substr(static_cast<size_t>(keep));
    } else {
        fraction = std::string(static_cast<size_t>(-keep), '0') + d.digits;
    }
    bool up = false;
    if (!fraction.empty() && fraction[0] > '5') {
        up = true;
    } else if (!fraction.empty() && fraction[0] == '5') {
        const bool exactHalf = fraction.find_first_not_of('0', 1) == std::string::npos;
        if (!exactHalf) {
            up = true;
        } else {
            switch (tie) {
            case Tie::ToEven:
                up = !r.digits.empty() && (r.digits.back() - '0') % 2 == 1;
                break;
            case Tie::Up:
                up = !d.negative;
                break;
            case Tie::AwayFromZero:
                up = true;
                break;
            }
        }
    }
    if (up) {
        if (r.digits.empty())
            r.digits = "0";
        increment(r.digits);
    }
    const size_t nonzero = r.digits.find_first_not_of('0');
    r.digits = nonzero == std::string::npos ? std::string() : r.digits.substr(nonzero);
    return r;
}

double toDouble(const Decimal& d)
{
    if (d.digits.empty())
        return 0.0;
    const std::string text = (d.negative ? "-" : "") + d.digits + "e" + std::to_string(d.exponent);
    double value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range)
        return d.negative ? -HUGE_VAL : HUGE_VAL;
    return value;
}

// Most values lie well away from a tie: scaled to whole units of the last kept place, their
// fraction is not near one half, and the nearest whole number is what rounding the decimal digits
// gives. The scaled value is off the decimal one by less than 2^-52 of itself (under 5e-7 below
// 2^31), so a fraction farther than 1e-6 from one half decides. Near a tie: none.
std::optional<double> roundAwayFromTie(double value, int decimals)
{
    static constexpr double kScale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals >= static_cast<int>(std::size(kScale)))
        return std::nullopt;
    const double scale = kScale[decimals];
    const double scaled = value * scale;
    if (!(std::fabs(scaled) < 2147483648.0))
        return std::nullopt;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= 1e-6)
        return std::nullopt;
    const double units = fraction > 0.5 ? whole + 1 : whole;
    // Both divide exactly rounded, as reading the digits back does; no digits left is plus zero.
    return units == 0 ? 0.0 : units / scale;
}

double roundWith(double value, int decimals, Tie tie)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::max(decimals, 0);
    if (const std::optional<double> quick = roundAwayFromTie(value, decimals))
        return *quick;
    return toDouble(rounded(decimalOf(value), decimals, tie));
}

// digits × factor for a small non-negative factor.
std::string multiply(const std::string& digits, unsigned factor)
{
    if (digits.empty() || factor == 0)
        return std::string();
    std::string out(digits.size(), '0');
    unsigned long long carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        const unsigned long long v = static_cast<unsigned long long>(digits[i] - '0') * factor + carry;
        out[i] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    while (carry > 0) {
        out.insert(out.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    return out;
}

}  // namespace

double roundHalfEven(double value, int decimals) { return roundWith(value, decimals, Tie::ToEven); }

double roundHalfUp(double value, int decimals) { return roundWith(value, decimals, Tie::Up); }

std::string formatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    decimals = std::max(decimals, 0);
    const Decimal r = rounded(decimalOf(value), decimals, Tie::AwayFromZero);
    std::string digits = r.digits;
    if (digits.size() < static_cast<size_t>(decimals) + 1)
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    std::string text = r.negative && !r.digits.empty() ? "-" : "";
    text += digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    if (decimals > 0)
        text += '.' + digits.substr(digits.size() - static_cast<size_t>(decimals));
    return text;
}

double PercentOf(int percent, double amount)
{
    if (!std::isfinite(amount))
        return amount * percent / 100.0;
    Decimal cents = rounded(decimalOf(amount), 2, Tie::ToEven);
    // cents × percent × 0.01, back to whole cents
    cents.digits = multiply(cents.digits, static_cast<unsigned>(std::abs(static_cast<long long>(percent))));
    cents.negative = cents.negative != (percent < 0);
    cents.exponent -= 2;
    return toDouble(rounded(cents, 2, Tie::ToEven));
}

}  // namespace klv
