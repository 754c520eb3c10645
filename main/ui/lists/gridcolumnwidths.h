// The widths of a list grid's columns, kept per field in the site folder's "Repcolw.ini": the
// list viewer's in section "WIDTH", the print window's in "PRINTWIDTH". The print window's grid
// draws in the report's font, smaller than the screen's: its widths would cut the viewer's texts.
#pragma once

#include <string>

class QTableView;

namespace klv {

class ListTableModel;

enum class GridWidths { Viewer, Print };

// Gives every column the width kept for its field; false when no widths are kept yet.
bool readGridColumnWidths(QTableView& grid, const ListTableModel& model, const std::string& siteFolder,
                          GridWidths which);
// Widens every column that is narrower than its header needs for the whole caption (a width
// kept by an older version may be).
void widenToCaptions(QTableView& grid);
// Keeps every column's width. Throws FileError when the file cannot be written.
void writeGridColumnWidths(const QTableView& grid, const ListTableModel& model, const std::string& siteFolder,
                           GridWidths which);

}  // namespace klv
