#pragma once
// The printout of the called-number statistics on a page: its lines in a fixed-pitch font,
// smaller where the longest line needs it to fit the width (down to the readable limit), page
// after page.

#include <string>
#include <vector>

class QPagedPaintDevice;

namespace klv::calledstats {

// Returns the number of pages; 0 when the device could not be painted on.
int printCalledLines(QPagedPaintDevice& device, const std::vector<std::string>& lines);

}  // namespace klv::calledstats
