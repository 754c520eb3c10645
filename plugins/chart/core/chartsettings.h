#pragma once
// charts.ini beside the host program: the Top N choice [TOP] and the view options [VIEW] of the
// statistics window. Every value is held as its control holds it: clamped to the control's range.

#include "plugins/chart/core/chartdata.h"

#include <string>

namespace klv::chart {

enum class LegendPlace { Left = 1, Right = 2, Top = 3, Bottom = 4 };

struct ViewSettings {
    int legend = 0;  // 0 hidden, else a LegendPlace
    BarLayout multibar = BarLayout::None;
    bool view3D = false;
    bool orthogonal = false;
    int zoom = 100;  // 1..500 %
    int depth = 15;  // 1..100 %
    int rotation = 270;
    int elevation = 270;
    int hOffset = 0;  // -1000..1000
    int vOffset = 0;  // -1000..1000
    int perspective = 0;
};

// The control ranges of the view options.
struct IntRange {
    int min;
    int max;
    int clamp(int v) const { return v < min ? min : v > max ? max : v; }
};
inline constexpr IntRange kLegendRange{0, 4};
inline constexpr IntRange kMultibarRange{0, 3};
inline constexpr IntRange kZoomRange{1, 500};
inline constexpr IntRange kDepthRange{1, 100};
inline constexpr IntRange kRotationRange{270, 360};
inline constexpr IntRange kElevationRange{270, 360};
inline constexpr IntRange kOffsetRange{-1000, 1000};
inline constexpr IntRange kPerspectiveRange{0, 100};

// <program folder>charts.ini (an existing file of that name in any case).
std::string chartsIniPath();

// [TOP] Max: 1 = 30, 2 = 50, anything else 10.
int readTopN(const std::string& iniPath);
// Writes 0, 1 or 2 for 10, 30, 50.
void writeTopN(const std::string& iniPath, int topN);

// The [VIEW] keys, each clamped to its control's range; a missing or unreadable file gives the
// defaults.
ViewSettings readViewSettings(const std::string& iniPath);
void writeViewSettings(const std::string& iniPath, const ViewSettings& view);

}  // namespace klv::chart
