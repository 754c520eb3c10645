#pragma once
// The most expensive calls of a list: the dearest prices kept in a short ascending array, and the
// price from which a call counts among them.

#include <array>
#include <cstdint>

namespace klv::lists {

inline constexpr int kTopPriceCount = 60;

class TopPrices {
public:
    // KeepTopPrices: a price above the smallest kept one goes in at its place in the order and
    // the smallest drops out; anything else is ignored. The array starts as zeros.
    void add(double price);
    const std::array<double, kTopPriceCount>& prices() const { return prices_; }
    // The second element (the 59th largest price), rounded to a whole number: the calls from
    // this price up make the view.
    int64_t threshold() const;

private:
    std::array<double, kTopPriceCount> prices_{};
};

}  // namespace klv::lists
