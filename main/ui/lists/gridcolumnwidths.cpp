/*
 * Reads, widens and writes a table view's column widths in an ini file of the site folder. The
 * widths are keyed by each column's field name, under a section chosen by GridWidths. Reading
 * keeps the grid's current width for any field the section lacks. Writing stores every column of
 * the model. Widening never narrows a column.
 */
#include "main/ui/lists/gridcolumnwidths.h"

#include "main/core/lists/listrows.h"
#include "main/ui/lists/listtablemodel.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace klv {

namespace {

constexpr const char* kWidthFile = "Repcolw.ini";

// Print picks the PRINTWIDTH section; any other value picks WIDTH.
const char* sectionOf(GridWidths which) { return which == GridWidths::Print ? "PRINTWIDTH" : "WIDTH"; }

}  // namespace

bool readGridColumnWidths(QTableView& grid, const ListTableModel& model, const std::string& siteFolder,
                          GridWidths which)
{
    const std::string file = paths::joinPath(siteFolder, kWidthFile);
    if (!paths::fileExists(file))
        return false;
    const IniFile ini(file);
    const char* section = sectionOf(which);
    if (!ini.sectionExists(section))
        return false;
    // Column c is matched to the model's field at position c, so the field list must have an entry
    // for every column. The grid's current width is the fallback for a field with no kept value.
    for (int c = 0; c < model.columnCount(); ++c) {
        const std::string& field = model.rows()->fields()[static_cast<size_t>(c)];
        grid.setColumnWidth(c, ini.readInteger(section, field, grid.columnWidth(c)));
    }
    return true;
}

void widenToCaptions(QTableView& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        grid.setColumnWidth(c, std::max(grid.columnWidth(c), header->sectionSizeHint(c)));
}

void writeGridColumnWidths(const QTableView& grid, const ListTableModel& model, const std::string& siteFolder,
                           GridWidths which)
{
    IniFile ini(paths::joinPath(siteFolder, kWidthFile));
    for (int c = 0; c < model.columnCount(); ++c)
        ini.writeInteger(sectionOf(which), model.rows()->fields()[static_cast<size_t>(c)], grid.columnWidth(c));
}

}  // namespace klv
