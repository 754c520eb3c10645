#pragma once
// The chart as a picture file: a bitmap (BMP, PNG) of the chart's size on white, or a vector
// drawing (SVG, PDF) of the same size.

#include <string>

namespace klv::chart {

class ChartPanel;

enum class PictureFormat { Bmp, Svg, Pdf, Png };

// Throws std::runtime_error with the file's name when it cannot be written.
void saveChartPicture(ChartPanel& chart, const std::string& path, PictureFormat format);

}  // namespace klv::chart
