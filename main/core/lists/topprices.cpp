/*
 * Keeps the largest prices ascending, with the smallest at index 0.
 */
#include "main/core/lists/topprices.h"

#include "common/money.h"

#include <string>

namespace klv::lists {

void TopPrices::add(double price)
{
    if (!(price > prices_[0]))
        return;
    size_t i = 0;
    // Smaller entries shift down one place. Adding 4 to [1,3,5] gives [3,4,5].
    while (i + 1 < prices_.size() && prices_[i + 1] < price) {
        prices_[i] = prices_[i + 1];
        ++i;
    }
    prices_[i] = price;
}

int64_t TopPrices::threshold() const { return std::stoll(formatFixed(prices_[1], 0)); }

}  // namespace klv::lists
