#pragma once
// The print page of a cumulative list: a title (on the first page, or on every page when the
// list is printed per cost centre), a bold header line of the column captions, one line per
// row (structure and total rows bold, names indented by their level) and the page number at
// the foot. The columns share the paper's width in proportion to their widest text.

#include "main/core/cumulative/cumulativeexport.h"

#include <QFont>
#include <QString>

#include <vector>

class QPagedPaintDevice;

namespace klv::cumulative {

struct PrintTexts {
    QString title = "Kalvora összesített lista";
    QString listName;   // site name ": " list title
    QString printedAt;  // "A nyomtatás idöpontja:" and the time
    QString period;     // "Lekérdezési időszak:" and the period
    QString pageWord = "Oldal:";
};

struct PrintOptions {
    QFont font;
    bool perCostCentre = false;  // "Külön": a new page at every cost centre, the title on each page
    int widthCorrection = 360;   // GCorrect: the columns span paper millimetres * this / 100 units
};

// Column widths in units: the widest of the caption and the rows' texts (+2), scaled so that
// together they span paperMm * correction / 100 (truncated, each truncated again).
std::vector<int> printColumnWidths(const std::vector<int>& widest, int paperMm, int correction);

// The displayed text of each cell, as the print page writes it.
QString printCellText(const ExportDataSet& data, size_t row, size_t field);

// Paints the list onto the device page by page; returns the number of pages.
int printCumulativeList(QPagedPaintDevice& device, const ExportDataSet& data,
                        const std::vector<std::string>& costCentres, const PrintTexts& texts,
                        const PrintOptions& options);

}  // namespace klv::cumulative
