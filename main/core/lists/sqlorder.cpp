/*
 * Orders two Values the way SQL ORDER BY does. NULL sorts first, numbers come next, and text and
 * everything else follow.
 */
#include "main/core/lists/sqlorder.h"

#include <string>
#include <variant>

namespace klv::lists {

namespace {

// Ranks 0 for NULL, 1 for integer or real, and 2 for any other storage.
int rank(const Value& v)
{
    const Value::Storage& s = v.storage();
    if (std::holds_alternative<std::monostate>(s))
        return 0;
    if (std::holds_alternative<int64_t>(s) || std::holds_alternative<double>(s))
        return 1;
    return 2;
}

template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

int compareSqlValues(const Value& a, const Value& b)
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return threeWay(ra, rb);
    if (ra == 0)
        return 0;
    if (ra == 2) {
        const auto* ta = std::get_if<std::string>(&a.storage());
        const auto* tb = std::get_if<std::string>(&b.storage());
        // Two strings compare byte by byte; any other rank-2 pair is compared through toString().
        return ta && tb ? threeWay(*ta, *tb) : threeWay(a.toString(), b.toString());
    }
    const auto* ia = std::get_if<int64_t>(&a.storage());
    const auto* ib = std::get_if<int64_t>(&b.storage());
    if (ia && ib)
        return threeWay(*ia, *ib);
    // Mixed integer and real compare as long double: integer 3 against 2.5 gives 1.
    const long double x = ia ? static_cast<long double>(*ia) : std::get<double>(a.storage());
    const long double y = ib ? static_cast<long double>(*ib) : std::get<double>(b.storage());
    return threeWay(x, y);
}

}  // namespace klv::lists
