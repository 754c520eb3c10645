/*
 * Splits a chart's points into pages. pageCount rounds up, and pageRange gives a page's first
 * index and count, clamping the page number into range.
 */
#include "plugins/chart/core/chartpaging.h"

#include <algorithm>

namespace klv::chart {

int pageCount(size_t points, int perPage)
{
    if (perPage <= 0 || points == 0)
        return 1;
    return static_cast<int>((points + static_cast<size_t>(perPage) - 1) / static_cast<size_t>(perPage));
}

PageRange pageRange(size_t points, int perPage, int page)
{
    if (perPage <= 0)
        return {0, points};
    const int p = std::clamp(page, 1, pageCount(points, perPage));
    const size_t first = static_cast<size_t>(p - 1) * static_cast<size_t>(perPage);
    // The last page may be short: 120 points at 50 per page make page 3 start at 100 and hold 20.
    return {first, std::min(points - std::min(first, points), static_cast<size_t>(perPage))};
}

}  // namespace klv::chart
