/*
 * Shows a ChartData as a Qt chart with a separate legend widget, one page of points at a time.
 * setChart, setPage and setSeriesBarLayout all rebuild through redraw, which removes old marks,
 * series and axes, then adds pie series and a single bar group for all bar series, with a category
 * axis of the page's labels and a value axis whose labels are rebuilt on every range change. Text
 * marks above bars are loose graphics items that placeMarks repositions whenever the plot area or
 * an axis range moves. renderTo and picture force the pending layout first, then paint legend and
 * view into any painter, scaled to its rect.
 */
#include "plugins/chart/ui/chartpanel.h"

#include "platform/text/qtext.h"
#include "plugins/chart/core/chartnumbers.h"
#include "plugins/chart/core/chartpaging.h"
#include "plugins/chart/ui/chartlegend.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QPainter>
#include <QPercentBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>

#include <algorithm>
#include <cmath>

namespace klv::chart {

namespace {

// Fraction of a category a bar group takes; sideOffset splits the same width, so marks line up
// with the bars.
constexpr double kBarWidth = 0.8;
constexpr int kMarkGap = 4;

QColor colourOf(Rgb rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// A round step for about `ticks` labels over span: 1, 2 or 5 times a power of ten.
double niceStep(double span, int ticks)
{
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (raw <= f * power)
            return f * power;
    return 10 * power;
}

// Steps of a time-of-day axis, in seconds.
double timeStep(double spanDays)
{
    // Steps of whole seconds that read well on a clock; the value axis counts in days, so the
    // chosen step is returned as a fraction of a day.
    static const double steps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                   600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    // Aims at about six labels: a span of one hour, 1/24 day, gives a raw 600 seconds and so a
    // 600-second step.
    const double raw = spanDays * 86400.0 / 6;
    for (double s : steps)
        if (raw <= s)
            return s / 86400.0;
    return 1.0;
}

// Where the marks of bar j of n stand beside each other in a category.
double sideOffset(int j, int n) { return -kBarWidth / 2 + (j + 0.5) * kBarWidth / n; }

}  // namespace

ChartPanel::ChartPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("Chart1");
    chart_ = new QChart;
    chart_->legend()->hide();  // the legend is drawn beside the chart
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setBackgroundRoundness(0);
    chart_->setTitle("Grafikon");
    view_ = new QChartView(chart_, this);
    view_->setObjectName("ChartView");
    view_->setRenderHint(QPainter::Antialiasing);
    // Zooming by dragging is the default; redraw turns it off for charts whose bars take clicks.
    view_->setRubberBand(QChartView::RectangleRubberBand);
    legend_ = new ChartLegend(this);
    legend_->hide();
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    placeLegend();
    // Marks are plain graphics items, so they must be moved by hand whenever the plot area
    // changes, e.g. on resize.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { placeMarks(); });
}

ChartPanel::~ChartPanel() = default;

void ChartPanel::setChart(ChartData chart)
{
    data_ = std::move(chart);
    // A page size of zero or less in the data keeps the panel's current page size; every new chart
    // starts on page 1.
    if (data_.pointsPerPage > 0)
        pointsPerPage_ = data_.pointsPerPage;
    page_ = 1;
    redraw();
}

void ChartPanel::setLegend(bool shown, LegendPlace place)
{
    legendShown_ = shown;
    legendPlace_ = place;
    placeLegend();
}

void ChartPanel::setSeriesBarLayout(BarLayout layout)
{
    // An unchanged layout skips the rebuild; barLayout stays empty until set, and barLayout() then
    // falls back to defaultBarLayout_.
    if (data_.barLayout == layout)
        return;
    data_.barLayout = layout;
    redraw();
}

BarLayout ChartPanel::barLayout() const { return data_.barLayout.value_or(defaultBarLayout_); }

bool ChartPanel::hasBarSeries() const
{
    return std::any_of(data_.series.begin(), data_.series.end(),
                       [](const ChartSeries& s) { return s.kind == SeriesKind::Bar; });
}

int ChartPanel::pageCount() const { return klv::chart::pageCount(data_.pointCount(), pointsPerPage_); }

void ChartPanel::setPage(int page)
{
    // The requested page is clamped to the existing ones; the same page skips the rebuild.
    const int p = std::clamp(page, 1, pageCount());
    if (p == page_)
        return;
    page_ = p;
    redraw();
}

void ChartPanel::placeLegend()
{
    // Both widgets are taken out before being placed again, so the grid never holds an old
    // placement beside the new one.
    layout_->removeWidget(legend_);
    layout_->removeWidget(view_);
    const bool vertical = legendPlace_ == LegendPlace::Left || legendPlace_ == LegendPlace::Right;
    legend_->setVertical(vertical);
    switch (legendPlace_) {
    case LegendPlace::Left:
        layout_->addWidget(legend_, 0, 0);
        layout_->addWidget(view_, 0, 1);
        break;
    case LegendPlace::Right:
        layout_->addWidget(view_, 0, 0);
        layout_->addWidget(legend_, 0, 1);
        break;
    case LegendPlace::Top:
        layout_->addWidget(legend_, 0, 0);
        layout_->addWidget(view_, 1, 0);
        break;
    case LegendPlace::Bottom:
        layout_->addWidget(view_, 0, 0);
        layout_->addWidget(legend_, 1, 0);
        break;
    }
    // Every stretch is reset first, then only the view's row and column stretch, so the legend
    // keeps its hinted size and the chart takes the rest.
    for (int i = 0; i < 2; ++i) {
        layout_->setColumnStretch(i, 0);
        layout_->setRowStretch(i, 0);
    }
    const int index = layout_->indexOf(view_);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    layout_->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    layout_->setRowStretch(row, 1);
    layout_->setColumnStretch(column, 1);
    legend_->setVisible(legendShown_);
}

void ChartPanel::redraw()
{
    clearMarks();
    chart_->removeAllSeries();
    // Qt Charts deletes the drawing of a removed axis later, when the event loop that removed it
    // gets control back; the window is built inside its host's menu command and runs a loop of
    // its own, so until it closes the old axes would stay drawn (a "..." label and a stack of
    // ticks at the top of the value axis, the labels of the chart before): hidden first.
    for (QAbstractAxis* axis : chart_->axes()) {
        axis->hide();
        chart_->removeAxis(axis);  // the chart gives the axis back
        delete axis;
    }
    // Left null until addBarSeries makes new axes; a chart of pies alone keeps them null, and the
    // value-range and scroll methods then do nothing.
    axisX_ = nullptr;
    axisY_ = nullptr;
    categories_.clear();
    chart_->zoomReset();

    QStringList lines;
    for (const std::string& line : data_.title)
        lines << qs(line).toHtmlEscaped();
    // Each title line is HTML-escaped before the lines are joined with <br>, so a title containing
    // < or & shows as text.
    chart_->setTitle("<p align=\"center\">" + lines.join("<br>") + "</p>");

    // Only the points of the current page are shown; the category labels, bars, pie slices and
    // legend entries all use this same index range.
    const PageRange range = pageRange(data_.pointCount(), pointsPerPage_, page_);
    for (size_t i = range.first; i < range.first + range.count; ++i) {
        // A category takes its label from the first series long enough to have point i; if none
        // is, the label stays empty.
        QString label;
        for (const ChartSeries& s : data_.series)
            if (i < s.points.size()) {
                label = qs(s.points[i].label);
                break;
            }
        categories_ << label;
    }

    // Dragging zooms; on a chart that opens something by a click the bars take the clicks.
    view_->setRubberBand(data_.click == ClickAction::None ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);

    // All bar series are collected and added as one group, so they share the axes and the
    // stacking.
    std::vector<const ChartSeries*> bars;
    std::vector<ChartLegend::Entry> entries;
    for (const ChartSeries& s : data_.series) {
        if (s.kind == SeriesKind::Pie)
            addPieSeries(s, range.first, range.count);
        else
            bars.push_back(&s);
        // Series style gives one entry per series; otherwise each series adds one entry per point
        // of the page, in its own colour.
        if (data_.legendStyle == LegendStyle::Series) {
            entries.push_back({colourOf(s.colour), qs(s.title)});
            continue;
        }
        for (size_t i = range.first; i < std::min(range.first + range.count, s.points.size()); ++i)
            entries.push_back({colourOf(s.colour), qs(s.points[i].label)});
    }
    if (!bars.empty())
        addBarSeries(bars, range.first, range.count);
    // A pie colours each slice itself: the legend follows it.
    if (data_.legendStyle == LegendStyle::Values)
        for (QAbstractSeries* series : chart_->series())
            if (auto* pie = qobject_cast<QPieSeries*>(series)) {
                const QList<QPieSlice*> slices = pie->slices();
                // The i-th entry takes the colour of the i-th slice, as far as both lists reach.
                for (int i = 0; i < slices.size() && static_cast<size_t>(i) < entries.size(); ++i)
                    entries[static_cast<size_t>(i)].colour = slices[i]->brush().color();
            }
    legend_->setEntries(std::move(entries));
    layOut();
    emit redrawn();
}

void ChartPanel::addPieSeries(const ChartSeries& series, size_t first, size_t count)
{
    // One slice per point of the page; a point with a mark text shows that text on an arm instead
    // of the slice's label.
    auto* pie = new QPieSeries;
    pie->setName(qs(series.title));
    for (size_t i = first; i < std::min(first + count, series.points.size()); ++i) {
        const ChartPoint& p = series.points[i];
        QPieSlice* slice = pie->append(qs(p.label), p.y);
        if (!p.mark.empty()) {
            slice->setLabel(qs(p.mark));
            slice->setLabelVisible(true);
            slice->setLabelArmLengthFactor(0.2);
        }
    }
    pie->setPieSize(0.6);
    chart_->addSeries(pie);
}

void ChartPanel::addBarSeries(const std::vector<const ChartSeries*>& bars, size_t first, size_t count)
{
    const BarLayout layout = barLayout();
    // Qt Charts puts the bars of several series beside each other in a category: a chart
    // without a layout is drawn as one side by side.
    QAbstractBarSeries* group = nullptr;
    // A chart without a layout and a side-by-side one both use the plain bar series.
    switch (layout) {
    case BarLayout::Stacked:
        group = new QStackedBarSeries;
        break;
    case BarLayout::Stacked100:
        group = new QPercentBarSeries;
        break;
    case BarLayout::None:
    case BarLayout::SideBySide:
        group = new QBarSeries;
        break;
    }
    group->setBarWidth(kBarWidth);

    // stackTop is the running top of each category's stack; stackSum holds the sum of absolute
    // values, used for the percent layout: values 30 and 10 put their marks at 75 and 100.
    std::vector<double> stackTop(count, 0.0);
    std::vector<double> stackSum(count, 0.0);
    for (const ChartSeries* s : bars)
        for (size_t i = 0; i < count && first + i < s->points.size(); ++i)
            stackSum[i] += std::fabs(s->points[first + i].y);

    double maxY = 0;
    double minY = 0;
    for (size_t s = 0; s < bars.size(); ++s) {
        const ChartSeries& series = *bars[s];
        auto* set = new QBarSet(qs(series.title));
        set->setColor(colourOf(series.colour));
        set->setBorderColor(colourOf(series.colour).darker(130));
        for (size_t i = 0; i < count; ++i) {
            // A series shorter than the page gets zeros, so every set has one value per category.
            const double y = first + i < series.points.size() ? series.points[first + i].y : 0.0;
            *set << y;
            double markY = y;
            double markX = static_cast<double>(i);
            if (layout == BarLayout::Stacked) {
                stackTop[i] += y;
                markY = stackTop[i];
            } else if (layout == BarLayout::Stacked100) {
                stackTop[i] += y;
                markY = stackSum[i] == 0 ? 0 : stackTop[i] / stackSum[i] * 100.0;
            } else {
                markX += sideOffset(static_cast<int>(s), static_cast<int>(bars.size()));
            }
            // For stacked layouts these follow the top of the stack, so the value axis fits the
            // highest stack and not just the largest single value.
            maxY = std::max(maxY, markY);
            minY = std::min(minY, markY);
            // Only points with mark text get an item; chart_ is its parent, and clearMarks deletes
            // it on the next redraw.
            if (first + i < series.points.size() && !series.points[first + i].mark.empty())
                marks_.push_back(
                    Mark{new QGraphicsSimpleTextItem(qs(series.points[first + i].mark), chart_), group, markX, markY});
        }
        group->append(set);
        if (data_.click != ClickAction::None) {
            // A click emits the category label of the bar's index, such as a day label of the
            // month view, rather than the index, which is guarded against the category list.
            connect(set, &QBarSet::clicked, this, [this](int index) {
                if (index >= 0 && index < categories_.size())
                    emit pointClicked(categories_[index]);
            });
            // A pointing hand over a bar shows that it can be clicked.
            connect(set, &QBarSet::hovered, this, [this](bool on, int) {
                view_->viewport()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
            });
        }
    }

    // Qt Charts leaves what it does not place at the chart's top left corner: the title of an
    // axis that has none, the line and tick of an axis without categories.
    axisX_ = new QBarCategoryAxis;
    axisX_->append(categories_);
    axisX_->setLabelsAngle(-90);
    axisX_->setTruncateLabels(false);
    axisX_->setTitleVisible(false);
    axisX_->setLineVisible(!categories_.isEmpty());
    axisX_->setGridLineVisible(!categories_.isEmpty());
    // A category axis stands in for a value axis so that labels sit at chosen values and are
    // formatted by axisLabel, e.g. as times of day.
    axisY_ = new QCategoryAxis;
    axisY_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axisY_->setTitleText(qs(data_.axisTitle));
    axisY_->setTitleVisible(!data_.axisTitle.empty());
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    chart_->addSeries(group);
    group->attachAxis(axisX_);
    group->attachAxis(axisY_);
    // Percent bars always span 0 to 100; otherwise the top gets 10 percent headroom, so a peak of
    // 2 gives an axis to 2.2.
    if (layout == BarLayout::Stacked100)
        setValueAxisRange(0, 100);
    else if (maxY > minY)
        setValueAxisRange(minY, maxY * 1.1);
    else  // nothing to show: an axis of ten seconds or of one
        setValueAxisRange(minY, minY + (data_.axisFormat == AxisFormat::TimeOfDay ? 10.0 / 86400.0 : 1.0));
    // Zooming and scrolling change the range, so the labels are rebuilt and the marks moved each
    // time.
    connect(axisY_, &QValueAxis::rangeChanged, this, [this] {
        rebuildValueLabels();
        placeMarks();
    });
    connect(axisX_, &QBarCategoryAxis::rangeChanged, this, [this] { placeMarks(); });
    // Marks are lifted above the bars so that no bar covers them.
    for (const Mark& m : marks_)
        m.item->setZValue(10);
}

void ChartPanel::setValueAxisRange(double min, double max)
{
    // A time-of-day axis always spans at least ten seconds, i.e. 10/86400 of a day, even after a
    // deep zoom.
    if (data_.axisFormat == AxisFormat::TimeOfDay && max - min < 10.0 / 86400.0)
        max = min + 10.0 / 86400.0;
    axisY_->setRange(min, max);
    rebuildValueLabels();
}

void ChartPanel::rebuildValueLabels()
{
    // Removing and appending labels can change the axis range, which emits rangeChanged and calls
    // back here; the flag stops that recursion.
    if (!axisY_ || relabelling_)
        return;
    relabelling_ = true;
    for (const QString& label : axisY_->categoriesLabels())
        axisY_->remove(label);
    const double min = axisY_->min();
    const double max = axisY_->max();
    const double step = data_.axisFormat == AxisFormat::TimeOfDay ? timeStep(max - min) : niceStep(max - min, 6);
    // A label stands at the end of its category; the first category starts just below.
    axisY_->setStartValue(min - step);
    // Labels go from the first multiple of step at or above min up to max, with a tiny tolerance
    // against rounding: min 0, max 2.2 and step 0.5 give 0, 0.5, 1, 1.5 and 2.
    for (double v = std::ceil(min / step) * step; v <= max + step * 1e-9; v += step) {
        // A value that adds up to nearly zero is set to exactly zero, so its label does not come
        // out as a tiny or negative number.
        const double value = std::fabs(v) < step * 1e-9 ? 0.0 : v;
        const QString label = qs(axisLabel(value, data_.axisFormat));
        // Two values that format to the same text would clash as categories, so only the first is
        // kept.
        if (!axisY_->categoriesLabels().contains(label))
            axisY_->append(label, value);
    }
    relabelling_ = false;
}

void ChartPanel::clearMarks()
{
    for (const Mark& m : marks_)
        delete m.item;
    marks_.clear();
}

void ChartPanel::placeMarks()
{
    const QRectF plot = chart_->plotArea();
    for (const Mark& m : marks_) {
        // Each mark is mapped through the axes of its own series, so it follows zoom and scroll.
        const QPointF at = chart_->mapToPosition(QPointF(m.x, m.y), m.series);
        const QRectF box = m.item->boundingRect();
        // The text is centred above the point, kMarkGap pixels over it.
        m.item->setPos(at.x() - box.width() / 2, at.y() - box.height() - kMarkGap);
        // Marks whose point is outside the plot area are hidden; the rect is widened upward by the
        // text height so a mark at the top edge still shows.
        m.item->setVisible(plot.adjusted(-1, -box.height() - kMarkGap - 1, 1, 1).contains(at));
    }
}

void ChartPanel::zoomBy(double factor) { chart_->zoom(factor); }

void ChartPanel::unzoom() { chart_->zoomReset(); }

std::pair<double, double> ChartPanel::valueRange() const
{
    if (!axisY_)
        return {0, 0};
    return {axisY_->min(), axisY_->max()};
}

void ChartPanel::scrollValueAxis(int direction)
{
    if (!axisY_)
        return;
    // Each step moves the range by 1 percent of its larger bound in absolute value, with the sign
    // of direction: a range of -50 to 200 moves by 2.
    const double largest = std::max(std::fabs(axisY_->min()), std::fabs(axisY_->max()));
    const double step = largest / 100.0 * direction;
    axisY_->setRange(axisY_->min() + step, axisY_->max() + step);
}

void ChartPanel::scrollCategoryAxis(int points)
{
    if (!axisX_ || categories_.isEmpty())
        return;
    const QRectF plot = chart_->plotArea();
    // At least one category, so an empty axis cannot divide by zero.
    const double shown = std::max(1, axisX_->count());
    // Qt scrolls by pixels: a point is a category's width of the plot area.
    chart_->scroll(plot.width() / shown * points, 0);
}

void ChartPanel::layOut()
{
    // Qt Charts lays the title, axes and plot area out on a posted request: done now, so that
    // pictures and clicks see the chart just set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QGraphicsLayout* layout = chart_->layout())
        layout->activate();
    placeMarks();
}

void ChartPanel::renderTo(QPainter& painter, const QRect& rect)
{
    layOut();
    // Ratios from the widget's size to the target rect; a widget of zero size counts as one pixel.
    const double sx = static_cast<double>(rect.width()) / std::max(1, width());
    const double sy = static_cast<double>(rect.height()) / std::max(1, height());
    auto mapped = [&](const QRect& r) {
        return QRect(rect.left() + static_cast<int>(r.left() * sx), rect.top() + static_cast<int>(r.top() * sy),
                     static_cast<int>(r.width() * sx), static_cast<int>(r.height() * sy));
    };
    painter.fillRect(rect, Qt::white);
    // A hidden legend is left out of the picture as it is left out of the window.
    if (legend_->isVisible())
        legend_->paintInto(painter, mapped(legend_->geometry()));
    // The view is drawn from its viewport's rect into its scaled place, so the picture follows the
    // on-screen arrangement of legend and chart.
    view_->render(&painter, mapped(view_->geometry()), view_->viewport()->rect());
}

QImage ChartPanel::picture()
{
    // The picture has the panel's own size, on a white background.
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderTo(painter, image.rect());
    return image;
}

}  // namespace klv::chart
