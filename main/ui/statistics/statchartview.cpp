#include "main/ui/statistics/statchartview.h"

#include "platform/fs/filecontent.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace klv {

namespace {

// More points than this are drawn as lines.
constexpr int kMaxBarPoints = 48;
// A value axis with more ticks than this gets a coarser step.
constexpr double kMaxTicks = 40;

QColor colourOf(uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

// A series without a name or a value (a day of a count chart that no list reaches) takes no room.
bool drawn(const statistics::StatSeries& s)
{
    return !s.legend.empty() || std::any_of(s.values.begin(), s.values.end(), [](double v) { return v != 0; });
}

// The decimals that tell the ticks of a step apart: none for a whole step, at most two.
int stepDecimals(double step)
{
    for (int decimals = 0; decimals < 2; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            return decimals;
    }
    return 2;
}

}  // namespace

StatChartView::StatChartView(QWidget* parent) : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignRight);
}

void StatChartView::draw(const statistics::StatChart& chartData)
{
    // A new chart each time: the axes of an earlier chart leave nothing behind.
    QChart* old = chart();
    xAxis_ = nullptr;
    xLabels_.clear();
    auto* c = new QChart;
    c->legend()->setAlignment(Qt::AlignRight);
    setChart(c);
    delete old;

    const double scale = chartData.axisScale > 0 ? chartData.axisScale : 1;
    const int points = chartData.pointCount();
    bool anyLegend = false;
    QAbstractAxis* xAxis = nullptr;
    if (points <= kMaxBarPoints) {
        auto* bars = new QBarSeries;
        bars->setLabelsVisible(chartData.valueLabels);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        for (const statistics::StatSeries& s : chartData.series) {
            if (!drawn(s))
                continue;
            auto* set = new QBarSet(QString::fromStdString(s.legend));
            for (double v : s.values)
                *set << v / scale;
            if (s.colour)
                set->setColor(colourOf(*s.colour));
            bars->append(set);
            anyLegend = anyLegend || !s.legend.empty();
        }
        c->addSeries(bars);
        auto* axis = new QBarCategoryAxis;
        for (int p = 0; p < points; ++p)
            axis->append(QString::fromStdString(chartData.pointLabels[static_cast<size_t>(p)]));
        xLabels_ = axis->categories();
        xAxis = axis;
    } else {
        for (const statistics::StatSeries& s : chartData.series) {
            if (!drawn(s))
                continue;
            auto* line = new QLineSeries;
            line->setName(QString::fromStdString(s.legend));
            for (size_t p = 0; p < s.values.size(); ++p)
                line->append(double(p), s.values[p] / scale);
            if (s.colour)
                line->setColor(colourOf(*s.colour));
            c->addSeries(line);
            anyLegend = anyLegend || !s.legend.empty();
        }
        auto* axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (size_t p = 0; p < chartData.axisKeys.size(); ++p)
            if (!chartData.axisKeys[p].empty())
                axis->append(QString::fromStdString(chartData.axisKeys[p]), double(p));
        axis->setRange(0, std::max(points - 1, 1));
        xLabels_ = axis->categoriesLabels();
        xAxis = axis;
    }
    xAxis->setTitleText(QString::fromStdString(chartData.subTitle));
    c->addAxis(xAxis, Qt::AlignBottom);
    xAxis_ = xAxis;

    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(QString::fromStdString(chartData.axisTitle));
    yAxis->setLabelFormat("%.0f");
    const double largest = chartData.largestValue() / scale;
    const double top = chartData.axisMax > 0 ? chartData.axisMax / scale : (largest > 0 ? largest : 1);
    yAxis->setRange(0, top);
    if (chartData.axisStep > 0) {
        double step = chartData.axisStep / scale;
        if (top / step > kMaxTicks)
            step = std::ceil(top / kMaxTicks);
        // A step beyond the range would leave the axis with its zero alone.
        step = std::min(step, top);
        yAxis->setTickType(QValueAxis::TicksDynamic);
        yAxis->setTickAnchor(0);
        yAxis->setTickInterval(step);
        // A step of a tenth of a small count is a fraction; its ticks keep their decimals.
        yAxis->setLabelFormat(QString("%.%1f").arg(stepDecimals(step)));
    }
    c->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* s : c->series()) {
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }

    // The title is rich text: the extra line goes below the heading.
    QString title = QString::fromStdString(chartData.heading).toHtmlEscaped();
    if (!chartData.extraTitle.empty())
        title += "<br>" + QString::fromStdString(chartData.extraTitle).toHtmlEscaped();
    c->setTitle(title);
    c->legend()->setVisible(anyLegend);
    fitAxisLabels();
}

void StatChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitAxisLabels();
}

void StatChartView::fitAxisLabels()
{
    if (!xAxis_ || xLabels_.isEmpty())
        return;
    const QFontMetrics metrics(xAxis_->labelsFont());
    int widest = 0;
    for (const QString& label : xLabels_)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // Labels that cannot stand side by side are turned upright rather than cut to "0...".
    const qreal room = chart()->plotArea().width() > 0 ? chart()->plotArea().width() : width() * 0.8;
    xAxis_->setLabelsAngle(widest + 6 > room / static_cast<double>(xLabels_.size()) ? -90 : 0);
}

bool StatChartView::savePng(const QString& path, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize old = this->size();
    resize(size);
    render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    resize(old);
    // Made in memory and written through the opener, so that the file appears whole.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (!image.save(&png, "PNG"))
        return false;
    const QByteArray& bytes = png.data();
    return static_cast<bool>(
        writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
}

}  // namespace klv
