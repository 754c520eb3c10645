/*
 * Lays out a printed unit list as plain text lines: unitPrintLines measures every column once over
 * the captions and all rows, then line renders each row with those widths.
 */
#include "plugins/dept/core/unitprint.h"

#include <QString>

#include <algorithm>

namespace klv::dept {

namespace {

int length(const std::string& s) { return static_cast<int>(QString::fromStdString(s).size()); }

std::string line(const std::vector<std::string>& cells, const std::vector<int>& widths, int pageChars)
{
    QString out = "    ";
    for (size_t i = 0; i < widths.size(); ++i) {
        const QString cell = i < cells.size() ? QString::fromStdString(cells[i]) : QString();
        out += cell.leftJustified(widths[i]) + "  ";
    }
    // Trailing padding is dropped before the cut, and a pageChars of 0 or less leaves the line
    // uncut.
    while (out.endsWith(' '))
        out.chop(1);
    if (pageChars > 0 && out.size() > pageChars)
        out.truncate(pageChars);
    return out.toStdString();
}

}  // namespace

PrintLines unitPrintLines(const std::vector<std::string>& captions, const std::vector<std::vector<std::string>>& cells,
                          int pageChars)
{
    std::vector<int> widths;
    // Widths count QString characters, and cells past the last caption neither widen a column nor
    // print. Example: the caption "Key" over the keys "101" and "1002" gives a width of 4, so
    // "101" is padded to four characters before the two-blank gap.
    for (const std::string& c : captions)
        widths.push_back(length(c));
    for (const auto& row : cells)
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], length(row[i]));
    PrintLines out;
    out.captions = line(captions, widths, pageChars);
    for (const auto& row : cells)
        out.rows.push_back(line(row, widths, pageChars));
    return out;
}

}  // namespace klv::dept
