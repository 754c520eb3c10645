/*
 * Prints the chart panel or shows it in a print preview. The constructor sets the shared printer's
 * page to A4 with 10 mm margins and keeps whatever orientation it had. Printing and the preview's
 * paint requests both go through paintPage, which draws a bold centred title band and the panel's
 * bitmap below it, scaled down only when it would not fit.
 */
#include "plugins/chart/ui/chartprint.h"

#include "plugins/chart/ui/chartpanel.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace klv::chart {

TfrmPrew::TfrmPrew(ChartPanel& chart, QPrinter& printer) : chart_(chart), printer_(printer)
{
    // The orientation is read before the layout is replaced so that the new A4 layout keeps it,
    // for example a landscape choice made in the page setup dialog.
    const QPageLayout::Orientation orientation = printer_.pageLayout().orientation();
    printer_.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

void TfrmPrew::print() { paintPage(printer_); }

void TfrmPrew::preview(QWidget* parent)
{
    QPrintPreviewDialog dialog(&printer_, parent);
    dialog.setObjectName("PreviewDialog");
    // Each paint request draws the same page onto the printer that the dialog passes, which may
    // differ from printer_.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [this](QPrinter* printer) { paintPage(*printer); });
    dialog.exec();
}

void TfrmPrew::paintPage(QPrinter& printer)
{
    // The chart as on screen, as a bitmap of its size.
    const QImage picture = chart_.picture();
    QPainter painter;
    // If painting cannot begin, this throws before anything is drawn; the window's menu handlers
    // catch it and show the message.
    if (!painter.begin(&printer))
        throw std::runtime_error("A nyomtatás nem indítható.");
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // area is the paintable rect moved to the origin, because the painter's coordinates start at
    // the corner of the printable area.
    const QRect area(0, 0, page.width(), page.height());

    QFont title("Arial", 18, QFont::Bold);
    painter.setFont(title);
    // The title band is twice the font's line height, and the picture starts directly below it.
    const int titleHeight = painter.fontMetrics().height() * 2;
    painter.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignCenter,
                     "Kalvora statisztikák");

    // Sized to the picture at the screen's 96 dots per inch, made smaller only to fit the page.
    const double dotsPerPixel = printer.resolution() / 96.0;
    // At 1200 dpi, for example, dotsPerPixel is 12.5, so an 800×600 picture becomes 10000×7500
    // dots; if that exceeds the room, it is shrunk to fit with its 4:3 shape kept.
    QSizeF size(picture.width() * dotsPerPixel, picture.height() * dotsPerPixel);
    const QSizeF room(area.width(), area.height() - titleHeight);
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room, Qt::KeepAspectRatio);
    // The picture is centred horizontally and placed directly under the title.
    const QRectF target((area.width() - size.width()) / 2, titleHeight, size.width(), size.height());
    painter.drawImage(target, picture);
    painter.end();
}

}  // namespace klv::chart
