#pragma once
// Pages of a chart whose points-per-page limit is set: the window shows one page of points at a
// time.

#include <cstddef>

namespace klv::chart {

struct PageRange {
    size_t first = 0;  // index of the page's first point
    size_t count = 0;  // points on the page
};

// 1 when no limit is set (0) or the points fit on one page.
int pageCount(size_t points, int perPage);
// The points of page (1-based, taken within 1 .. pageCount).
PageRange pageRange(size_t points, int perPage, int page);

}  // namespace klv::chart
