#pragma once
// The cumulative list in character mode: fixed-width text lines for a raw printer, a header
// block at the top of every page of 61 lines, then one line per row in the list columns'
// character widths, every line cut to the printer's line width.

#include "main/core/cumulative/cumulativeexport.h"

#include <string>
#include <vector>

namespace klv::cumulative {

// The printer's line width in characters by its printable width: more than 210 mm 135, more
// than 150 mm 78, else 54.
int characterLineWidth(double printableMm);

// "Mellék", "Költséghely/Mellék", ... by list kind; empty for an opened list.
std::string characterListType(int listKind);

// The lines, a page break as a line holding a form feed. Money is shown as "#0.00".
std::vector<std::string> characterModeLines(const ExportDataSet& data, const std::string& period,
                                            const std::string& listType, int lineWidth);

}  // namespace klv::cumulative
