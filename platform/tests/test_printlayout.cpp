// The layout every printed list and grid shares: columns fitted to the page by a smaller font
// down to the readable limit, then in bands across pages; rows shared out over the pages.
#include "platform/print/printlayout.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using klv::print::ColumnBand;
using klv::print::ColumnFit;
using klv::print::fitColumns;
using klv::print::FitOptions;

std::vector<size_t> columnsOf(const ColumnBand& band)
{
    std::vector<size_t> out;
    for (const auto& p : band)
        out.push_back(p.column);
    return out;
}

struct FitCase {
    const char* what;
    std::vector<double> widths;
    FitOptions options;
    double scale;
    std::vector<std::vector<size_t>> bands;
};

TEST(PrintLayout, ColumnsFitByFontThenByBands)
{
    const std::vector<FitCase> cases{
        {"fits at the nominal font", {100, 50, 50}, {.available = 300, .gap = 2, .minScale = 0.5}, 1, {{0, 1, 2}}},
        {"a smaller font down to the limit", {100, 100}, {.available = 150, .gap = 0, .minScale = 0.7}, 0.75, {{0, 1}}},
        {"bands at the limit",
         std::vector<double>(10, 30),
         {.available = 100, .minScale = 0.5},
         0.5,
         {{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}}},
        {"the leading column on every band",
         std::vector<double>(10, 30),
         {.available = 100, .minScale = 0.5, .repeated = 1},
         0.5,
         {{0, 1, 2, 3, 4, 5}, {0, 6, 7, 8, 9}}},
        {"leading columns that leave no room are not repeated",
         {180, 30, 30},
         {.available = 100, .minScale = 0.5, .repeated = 1},
         0.5,
         {{0}, {1, 2}}},
        {"no columns", {}, {.available = 100}, 1, {{}}},
    };
    for (const FitCase& c : cases) {
        const ColumnFit fit = fitColumns(c.widths, c.options);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.what;
        std::vector<std::vector<size_t>> bands;
        for (const ColumnBand& b : fit.bands)
            bands.push_back(columnsOf(b));
        EXPECT_EQ(bands, c.bands) << c.what;
    }
}

TEST(PrintLayout, StretchedColumnsSpanTheWidthInProportion)
{
    const ColumnFit fit = fitColumns({100, 50, 50}, {.available = 406, .gap = 2, .stretch = true});
    ASSERT_EQ(fit.bands.size(), 1u);
    const ColumnBand& band = fit.bands.front();
    EXPECT_DOUBLE_EQ(band[0].left, 2);
    EXPECT_DOUBLE_EQ(band[0].width, 200);
    EXPECT_DOUBLE_EQ(band[1].left, 204);
    EXPECT_DOUBLE_EQ(band[2].left, 306);
    EXPECT_DOUBLE_EQ(band[2].left + band[2].width, 406);
}

TEST(PrintLayout, TextWiderThanThePageGetsThePageAlone)
{
    const ColumnFit fit = fitColumns({20, 500, 20}, {.available = 100, .gap = 2, .minScale = 0.5});
    ASSERT_EQ(fit.bands.size(), 3u);
    EXPECT_EQ(columnsOf(fit.bands[1]), std::vector<size_t>{1});
    EXPECT_DOUBLE_EQ(fit.bands[1][0].width, 98);
}

// Whatever the widths: every column is printed once (the repeated ones on every band), none is
// narrower than its text at the chosen font, none overlaps the next, none runs off the page.
TEST(PrintLayout, NoColumnIsLostSqueezedOrOverlapping)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const auto below = [&](unsigned n) { return static_cast<size_t>(rng() % n); };
        const auto real = [&](unsigned n) { return static_cast<double>(below(n)); };
        const size_t n = 1 + below(30);
        std::vector<double> widths;
        for (size_t i = 0; i < n; ++i)
            widths.push_back(5 + real(120));
        const FitOptions options{.available = 150.0 + real(400),
                                 .gap = real(4),
                                 .minScale = 0.6 + real(40) / 100.0,
                                 .repeated = below(3),
                                 .stretch = below(2) == 0};
        const ColumnFit fit = fitColumns(widths, options);
        ASSERT_GE(fit.scale, options.minScale - 1e-9);
        ASSERT_LE(fit.scale, 1.0);
        std::multiset<size_t> seen;
        for (const ColumnBand& band : fit.bands) {
            double right = 0;
            for (const auto& p : band) {
                seen.insert(p.column);
                EXPECT_GE(p.left, right + options.gap - 1e-9) << "overlap, round " << round;
                const bool aloneTooWide = band.size() == 1 && widths[p.column] * fit.scale > options.available;
                if (!aloneTooWide) {
                    EXPECT_GE(p.width, widths[p.column] * fit.scale - 1e-9) << "squeezed, round " << round;
                }
                right = p.left + p.width;
            }
            EXPECT_LE(right, options.available + 1e-9) << "off the page, round " << round;
        }
        for (size_t c = 0; c < n; ++c) {
            // A repeated column is on every band; any other on one.
            if (c >= options.repeated) {
                EXPECT_EQ(seen.count(c), 1u) << "column " << c << ", round " << round;
            } else {
                EXPECT_GE(seen.count(c), 1u) << "column " << c << ", round " << round;
            }
        }
    }
}

TEST(PrintLayout, RowsDownThePagesWithBreaks)
{
    using klv::print::pageRows;
    using klv::print::RowRange;
    const auto ranges = [](const std::vector<RowRange>& pages) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (const RowRange& r : pages)
            out.emplace_back(r.first, r.end);
        return out;
    };
    using Pages = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(ranges(pageRows(120, 50, 56)), (Pages{{0, 50}, {50, 106}, {106, 120}}));
    EXPECT_EQ(ranges(pageRows(0, 50, 56)), (Pages{{0, 0}}));
    EXPECT_EQ(ranges(pageRows(3, 0, 0)), (Pages{{0, 1}, {1, 2}, {2, 3}})) << "a page holds a row at least";
    // A new page where the group changes, and where the page is full.
    const std::vector<int> group{1, 1, 2, 2, 2, 2, 3};
    EXPECT_EQ(ranges(pageRows(7, 3, 3, [&](int64_t r) { return group[r] != group[r - 1]; })),
              (Pages{{0, 2}, {2, 5}, {5, 6}, {6, 7}}));
}

}  // namespace
