// The widths of a list grid's columns, kept per field in the site folder's "Repcolw.ini"
// (section "WIDTH"), shared by the list viewer and the print window.
#pragma once

#include <string>

class QTableView;

namespace klv {

class ListTableModel;

// Gives every column the width kept for its field; false when no widths are kept yet.
bool readGridColumnWidths(QTableView& grid, const ListTableModel& model, const std::string& siteFolder);
// Widens every column that is narrower than its header needs for the whole caption (a width
// kept by another window may be).
void widenToCaptions(QTableView& grid);
// Keeps every column's width. Throws FileError when the file cannot be written.
void writeGridColumnWidths(const QTableView& grid, const ListTableModel& model, const std::string& siteFolder);

}  // namespace klv
