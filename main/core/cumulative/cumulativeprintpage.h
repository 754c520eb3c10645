#pragma once
// The print page of a cumulative list: a title (on the first page, or on every page when the
// list is printed per cost centre), a bold header line of the column captions, one line per
// row (structure and total rows bold, names indented by their level) and the page number at
// the foot. The columns are laid out by the shared print layout: widened to the width of the
// paper when they fit, else in a smaller font down to the readable limit, else continued on
// following pages, the unit and its name repeated on each.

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
    int widthCorrection = 360;   // GCorrect: the share of the paper's width the columns span, 360 = all
};

// The displayed text of each cell, as the print page writes it.
QString printCellText(const ExportDataSet& data, size_t row, size_t field);

// Paints the list onto the device page by page; returns the number of pages.
int printCumulativeList(QPagedPaintDevice& device, const ExportDataSet& data,
                        const std::vector<std::string>& costCentres, const PrintTexts& texts,
                        const PrintOptions& options);

}  // namespace klv::cumulative
