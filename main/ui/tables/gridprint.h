// Printing the rows of a grid as plain text: a title, a bold column header that comes again on
// every page, and one line per row with each cell padded to its column's width. Columns wider
// together than the page get a smaller font down to the readable limit, and those that still do
// not fit continue on the following page, the first column repeated there.
#pragma once

#include <string>
#include <vector>

class QAbstractItemView;
class QPagedPaintDevice;

namespace klv {

struct GridPrintData {
    std::vector<std::string> titles;
    std::vector<std::string> fields;  // the field name behind each column
    std::vector<std::vector<std::string>> rows;
};

// What a grid shows: its columns, and its rows (the selected ones in the order they were
// selected, when selectedOnly; else every row from the first). With pinMask, a non-empty cell of
// a field named "PIN" prints as "********".
GridPrintData gridPrintData(QAbstractItemView& grid, bool selectedOnly, bool pinMask);
// True when the grid has selected rows (the print dialog then offers the selection).
bool gridHasSelection(QAbstractItemView& grid);

// The cells padded with spaces to their column's width + 1, the line cut at lineWidth characters.
std::string gridLine(const std::vector<std::string>& cells, const std::vector<int>& widths, int lineWidth);

// Prints on the device with a fixed-pitch font of size 10 (smaller where the columns need it): a
// line holding one space, the title (bold, after four spaces), the column header (bold) and the
// rows, each after four spaces. The line width is the page width in "X" characters less 5. After
// a page break a line holding one space and the header come again (with an empty line after it
// when emptyLineAfterBreak). Returns the number of pages.
int printGrid(QPagedPaintDevice& device, const std::string& title, const GridPrintData& data, bool emptyLineAfterBreak);

}  // namespace klv
