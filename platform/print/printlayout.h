#pragma once
// The layout of a printed table, the one every list and grid print uses: its columns fitted to
// the width of a page and its rows shared out over pages. Columns that fit side by side at the nominal font share the page; when they
// do not, the font gets smaller down to a readable limit; when even that is not enough, the
// columns are split into bands, each band printed on a page of its own (the columns that do not
// fit continue on the following page), with the leading columns repeated on every band so that
// a row can still be told apart. No column is ever narrower than its widest text at the font
// chosen, so nothing overlaps and no number is cut; only a single text wider than the whole page
// gets the page's width and no more.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace klv::print {

struct FitOptions {
    double available = 0;  // the width the columns may take, in the units of the widths
    double gap = 0;        // the space before every column (not scaled with the font)
    // The smallest font as a share of the nominal one, where text stays readable.
    double minScale = 1;
    // Leading columns printed again at the start of every further band.
    size_t repeated = 0;
    // When the columns fit at the nominal font, widen them in proportion to fill the width.
    bool stretch = false;
};

struct PlacedColumn {
    size_t column = 0;  // index into the widths given
    double left = 0;    // from the left edge of the available width
    double width = 0;
};

// One page across: the columns it shows, left to right.
using ColumnBand = std::vector<PlacedColumn>;

struct ColumnFit {
    double scale = 1;  // the font to print with, as a share of the nominal one
    std::vector<ColumnBand> bands;
};

// The smallest font that is still readable on paper, in points.
constexpr double kMinReadablePoints = 7.0;
// minScale for a nominal font of this many points (never above 1).
double readableScale(double nominalPoints);

// widths: each column's widest text (its caption or any of its cells) at the nominal font.
ColumnFit fitColumns(const std::vector<double>& widths, const FitOptions& options);

// Rows [first, end) of one page.
struct RowRange {
    int64_t first = 0;
    int64_t end = 0;
};

// The rows of each page, down the pages: firstPage rows fit on the first, otherPages on every
// further one (each at least 1); breakBefore(row), when given, starts a new page at that row.
// Every band of columns prints the same rows on its page, so the pages across line up. No rows:
// one empty page.
std::vector<RowRange> pageRows(int64_t rows, int firstPage, int otherPages,
                               const std::function<bool(int64_t row)>& breakBefore = {});

}  // namespace klv::print
