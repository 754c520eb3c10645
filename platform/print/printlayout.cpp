#include "platform/print/printlayout.h"

#include <algorithm>
#include <numeric>

namespace klv::print {

namespace {

// The columns placed left to right, each gap before its column.
ColumnBand place(const std::vector<size_t>& columns, const std::vector<double>& widths, double scale, double gap,
                 double available)
{
    ColumnBand band;
    double left = 0;
    for (size_t c : columns) {
        left += gap;
        // A text wider than the page gets what is left of the page.
        const double width = std::min(widths[c] * scale, std::max(0.0, available - left));
        band.push_back({c, left, width});
        left += width;
    }
    return band;
}

double spanOf(const std::vector<size_t>& columns, const std::vector<double>& widths, double scale, double gap)
{
    double span = 0;
    for (size_t c : columns)
        span += gap + widths[c] * scale;
    return span;
}

}  // namespace

double readableScale(double nominalPoints)
{
    return nominalPoints > kMinReadablePoints ? kMinReadablePoints / nominalPoints : 1.0;
}

ColumnFit fitColumns(const std::vector<double>& widths, const FitOptions& options)
{
    ColumnFit fit;
    std::vector<size_t> all(widths.size());
    std::iota(all.begin(), all.end(), size_t{0});
    const double gaps = options.gap * static_cast<double>(widths.size());
    const double natural = std::accumulate(widths.begin(), widths.end(), 0.0);
    const double room = options.available - gaps;

    if (natural <= room || natural <= 0) {
        fit.bands.push_back(place(all, widths, 1.0, options.gap, options.available));
        if (options.stretch && natural > 0 && room > natural) {
            // Every column widened by the same share; the left edges follow.
            ColumnBand& band = fit.bands.front();
            double left = 0;
            for (PlacedColumn& p : band) {
                left += options.gap;
                p.left = left;
                p.width = widths[p.column] * room / natural;
                left += p.width;
            }
        }
        return fit;
    }
    const double minScale = std::clamp(options.minScale, 0.0, 1.0);
    if (room > 0 && natural * minScale <= room) {
        fit.scale = room / natural;
        fit.bands.push_back(place(all, widths, fit.scale, options.gap, options.available));
        return fit;
    }

    // Bands at the smallest readable font: as many columns as fit, the leading ones repeated.
    fit.scale = minScale;
    size_t repeated = std::min(options.repeated, widths.size());
    std::vector<size_t> lead(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(repeated));
    if (spanOf(lead, widths, minScale, options.gap) > options.available) {
        // Leading columns that do not fit on a page together are laid out like the others.
        repeated = 0;
        lead.clear();
    }
    const auto fitsWith = [&](std::vector<size_t> columns, size_t c) {
        columns.push_back(c);
        return spanOf(columns, widths, minScale, options.gap) <= options.available;
    };
    std::vector<size_t> band = lead;
    size_t ownColumns = 0;  // columns of this band beyond the repeated ones
    for (size_t c = repeated; c < widths.size(); ++c) {
        if (!fitsWith(band, c)) {
            // The first band may hold the leading columns alone; a later one never holds
            // nothing but them.
            if (!band.empty() && (ownColumns > 0 || fit.bands.empty()))
                fit.bands.push_back(place(band, widths, minScale, options.gap, options.available));
            band = lead;
            // Leading columns that leave no room for this one are not repeated.
            if (!fitsWith(band, c))
                band.clear();
            ownColumns = 0;
        }
        band.push_back(c);
        ++ownColumns;
    }
    if (ownColumns > 0 || fit.bands.empty())
        fit.bands.push_back(place(band, widths, minScale, options.gap, options.available));
    return fit;
}

std::vector<RowRange> pageRows(int64_t rows, int firstPage, int otherPages,
                               const std::function<bool(int64_t row)>& breakBefore)
{
    std::vector<RowRange> pages{{0, 0}};
    int64_t room = std::max(firstPage, 1);
    for (int64_t row = 0; row < rows; ++row) {
        RowRange& page = pages.back();
        const bool full = page.end - page.first >= room;
        const bool cut = page.end > page.first && breakBefore && breakBefore(row);
        if (full || cut) {
            pages.push_back({row, row});
            room = std::max(otherPages, 1);
        }
        pages.back().end = row + 1;
    }
    return pages;
}

}  // namespace klv::print
