#pragma once
// What every printed list and grid draws its page with: the area inside the margins, the font
// at the size the column layout chose, and a cell's text kept inside its column.

#include "platform/print/printlayout.h"

#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace klv::print {

// The paper less the margins in millimetres (never less than 5 mm, than the printer's own, nor
// than the device's page margins, outside which a preview shows nothing), in the coordinates of
// a painter on the device; the same whether the device prints the full page or its printable area.
QRectF printArea(const QPagedPaintDevice& device, const QMarginsF& marginsMm);

// Device units per millimetre.
double unitsPerMm(const QPagedPaintDevice& device);

// The font at scale times its size, as the device draws it: a device sets a font in whole steps
// of its own pixels (a quarter of a point at 96 dpi is lost), so below the full size the font
// steps down until its texts are no wider than scale times their width at the full size, never
// wider than the layout measured them.
QFont scaledFont(const QFont& font, double scale, QPaintDevice* device);

// The text aligned in its cell; a text wider than the cell (only a text wider than the page
// ever is) ends in an ellipsis instead of running into the next column.
void drawCell(QPainter& painter, const QRectF& cell, const QString& text, Qt::Alignment alignment);

// The text broken into lines no wider than width, as a field of a title block prints it: after a
// blank, "_" or ":" where the line can end there, else (a word wider than the field) within
// the word. An empty text is one empty line.
QStringList wrappedLines(const QString& text, const QFont& font, double width, QPaintDevice* device);

// The columns of a table fitted to the page with their captions: each caption on one line, or,
// when the columns do not fit side by side at the nominal font that way, broken onto two lines
// (at a blank or after a full stop) where that lets them fit better.
struct FittedTable {
    ColumnFit fit;
    std::vector<QStringList> captions;  // the lines of each column's caption
    int captionLines = 1;               // lines of the caption row
};
// cellWidths: each column's widest cell at the nominal font; pad: room added to every column.
FittedTable fitTable(const std::vector<QString>& captions, const QFont& captionFont,
                     const std::vector<double>& cellWidths, double pad, QPaintDevice* device,
                     const FitOptions& options);

}  // namespace klv::print
