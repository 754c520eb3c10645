/*
 * Computes the deduction for a turnover, and from it the factor that scales the net prices.
 */
#include "common/banddiscount.h"

#include <algorithm>
#include <cmath>

namespace klv {

double bandDiscount(const BandDiscountRule& rule, double turnover)
{
    if (!(turnover > rule.startRange))
        return 0;
    double discount = rule.startDiscount;
    if (rule.nextRange != 0)
        discount += rule.nextDiscount * std::floor((turnover - rule.startRange) / rule.nextRange);
    return discount;
}

double bandDiscountFactor(const BandDiscountRule& rule, double turnover)
{
    if (!(turnover > 0))
        return 1;
    return std::max(0.0, (turnover - bandDiscount(rule, turnover)) / turnover);
}

}  // namespace klv
