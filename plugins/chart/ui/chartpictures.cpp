#include "plugins/chart/ui/chartpictures.h"

#include "plugins/chart/ui/chartpanel.h"

#include <QFile>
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
    throw std::runtime_error("Nem sikerült írni: " + path + (why.isEmpty() ? "" : " (" + why.toStdString() + ")"));
}

void saveBitmap(ChartPanel& chart, const std::string& path, const char* format)
{
    QImageWriter writer(QString::fromStdString(path), format);
    if (!writer.write(chart.picture()))
        cannotWrite(path, writer.errorString());
}

void saveSvg(ChartPanel& chart, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        cannotWrite(path, file.errorString());
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(chart.size());
    svg.setViewBox(QRect(QPoint(0, 0), chart.size()));
    svg.setTitle("Kalvora statisztikák");
    {
        QPainter painter(&svg);
        chart.renderTo(painter, QRect(QPoint(0, 0), chart.size()));
    }
    if (file.error() != QFileDevice::NoError)
        cannotWrite(path, file.errorString());
}

void savePdf(ChartPanel& chart, const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        cannotWrite(path, file.errorString());
    QPdfWriter pdf(&file);
    // One page of the chart's size, a pixel to a point.
    pdf.setResolution(72);
    pdf.setPageLayout(
        QPageLayout(QPageSize(QSizeF(chart.size()), QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    {
        QPainter painter(&pdf);
        chart.renderTo(painter, QRect(QPoint(0, 0), chart.size()));
    }
    if (file.error() != QFileDevice::NoError)
        cannotWrite(path, file.errorString());
}

}  // namespace

void saveChartPicture(ChartPanel& chart, const std::string& path, PictureFormat format)
{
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
