/*
 * Saves the chart panel as a picture file in one of four formats. Each saver first draws into an
 * in-memory QBuffer: bitmaps go through QImageWriter from the panel's picture(), while SVG and PDF
 * have the panel render itself onto a QSvgGenerator or QPdfWriter painter. writePicture then hands
 * the bytes to writeFileAtomic. Any failure, whether in the encoder or in the file write, becomes
 * a std::runtime_error that carries the path and, when known, the reason.
 */
#include "plugins/chart/ui/chartpictures.h"

#include "plugins/chart/ui/chartpanel.h"

#include "platform/fs/filecontent.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <stdexcept>

namespace klv::chart {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const QString& why)
{
    // The reason is added in parentheses only when it is non-empty, so a writer that gives no text
    // yields just the prefix and the path.
    throw std::runtime_error("Nem sikerült írni: " + path + (why.isEmpty() ? "" : " (" + why.toStdString() + ")"));
}

// The picture is made in memory and written through the opener, so that the file appears whole.
void writePicture(const std::string& path, const QBuffer& picture)
{
    const QByteArray& bytes = picture.data();
    if (const FsResult written =
            writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        !written)
        cannotWrite(path, QString::fromStdString(written.error));
}

void saveBitmap(ChartPanel& chart, const std::string& path, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The encoder writes into the buffer rather than the file, so a failed encode throws before
    // anything is written to path.
    QImageWriter writer(&buffer, format);
    if (!writer.write(chart.picture()))
        cannotWrite(path, writer.errorString());
    writePicture(path, buffer);
}

void saveSvg(ChartPanel& chart, const std::string& path)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart.size());
    // Size and view box both equal the panel's pixel size, so one SVG unit is one screen pixel and
    // renderTo's rect covers the whole drawing.
    svg.setViewBox(QRect(QPoint(0, 0), chart.size()));
    svg.setTitle("Kalvora statisztikák");
    {
        // The painter is scoped so that its destructor ends painting and completes the generator's
        // output in the buffer before writePicture reads it.
        QPainter painter(&svg);
        chart.renderTo(painter, QRect(QPoint(0, 0), chart.size()));
    }
    writePicture(path, buffer);
}

void savePdf(ChartPanel& chart, const std::string& path)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    // One page of the chart's size, a pixel to a point.
    pdf.setResolution(72);
    // At 72 dpi, with the page measured in points, an 800×600 pixel panel becomes an 800×600 point
    // page with no margins, which the rect passed to renderTo fills exactly.
    pdf.setPageLayout(
        QPageLayout(QPageSize(QSizeF(chart.size()), QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    {
        // The painter is scoped for the same reason as in saveSvg: the PDF is only complete in the
        // buffer once painting ends.
        QPainter painter(&pdf);
        chart.renderTo(painter, QRect(QPoint(0, 0), chart.size()));
    }
    writePicture(path, buffer);
}

}  // namespace

void saveChartPicture(ChartPanel& chart, const std::string& path, PictureFormat format)
{
    // There is no default case, so a value outside the four enumerators writes nothing and throws
    // nothing.
    switch (format) {
    case PictureFormat::Bmp:
        saveBitmap(chart, path, "bmp");
        break;
    case PictureFormat::Png:
        saveBitmap(chart, path, "png");
        break;
    case PictureFormat::Svg:
        saveSvg(chart, path);
        break;
    case PictureFormat::Pdf:
        savePdf(chart, path);
        break;
    }
}

}  // namespace klv::chart
