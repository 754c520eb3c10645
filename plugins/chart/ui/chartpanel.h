#pragma once
// The chart control of the statistics window: draws a chart's data one page at a time with Qt
// Charts, its legend beside it, the marks over the bars; zoom, scroll and pictures of it.

#include "plugins/chart/core/chartdata.h"
#include "plugins/chart/core/chartsettings.h"

#include <QImage>
#include <QWidget>

#include <vector>

class QGraphicsSimpleTextItem;
class QGridLayout;
class QPainter;

class QChart;
class QChartView;
class QAbstractSeries;
class QBarCategoryAxis;
class QCategoryAxis;

namespace klv::chart {

class ChartLegend;

class ChartPanel : public QWidget {
    Q_OBJECT

public:
    explicit ChartPanel(QWidget* parent = nullptr);
    ~ChartPanel() override;

    // Shows a chart from its first page; a chart that sets a points-per-page limit leaves it on
    // the control for every later chart. Undoes any zoom.
    void setChart(ChartData chart);
    const ChartData& chart() const { return data_; }

    // The control's settings that charts without their own take.
    void setLegend(bool shown, LegendPlace place);
    bool legendShown() const { return legendShown_; }
    LegendPlace legendPlace() const { return legendPlace_; }
    void setDefaultBarLayout(BarLayout layout) { defaultBarLayout_ = layout; }
    BarLayout defaultBarLayout() const { return defaultBarLayout_; }
    // Sets the layout of the bar series shown, also of a chart with a layout of its own.
    void setSeriesBarLayout(BarLayout layout);
    BarLayout barLayout() const;
    bool hasBarSeries() const;

    int pointsPerPage() const { return pointsPerPage_; }
    int pageCount() const;
    int page() const { return page_; }
    // Moves to a page (taken within 1 .. pageCount).
    void setPage(int page);
    // The labels of the points on the page shown.
    QStringList pageLabels() const { return categories_; }

    void zoomBy(double factor);
    void unzoom();
    // Scrolls the value axis by a hundredth of the largest value shown (+1 up, -1 down).
    void scrollValueAxis(int direction);
    // Scrolls the category axis by a number of points.
    void scrollCategoryAxis(int points);
    // The value range of the value axis as shown.
    std::pair<double, double> valueRange() const;

    // The control as shown (chart and legend) into rect of any painter.
    void renderTo(QPainter& painter, const QRect& rect);
    // A picture of the control's size on white.
    QImage picture();

    QChart* qchart() const { return chart_; }

signals:
    // A bar of a chart that opens something was clicked: its point label.
    void pointClicked(const QString& label);
    // The chart was drawn anew (another chart, page or layout).
    void redrawn();

private:
    void redraw();
    void layOut();
    void placeLegend();
    void rebuildValueLabels();
    void placeMarks();
    void clearMarks();
    void addBarSeries(const std::vector<const ChartSeries*>& bars, size_t first, size_t count);
    void addPieSeries(const ChartSeries& series, size_t first, size_t count);
    void setValueAxisRange(double min, double max);

    ChartData data_;
    bool legendShown_ = false;
    LegendPlace legendPlace_ = LegendPlace::Left;
    BarLayout defaultBarLayout_ = BarLayout::None;
    int pointsPerPage_ = 0;
    int page_ = 1;

    QGridLayout* layout_ = nullptr;
    ChartLegend* legend_ = nullptr;
    QChartView* view_ = nullptr;
    QChart* chart_ = nullptr;
    QBarCategoryAxis* axisX_ = nullptr;
    QCategoryAxis* axisY_ = nullptr;
    QStringList categories_;
    bool relabelling_ = false;

    struct Mark {
        QGraphicsSimpleTextItem* item;
        QAbstractSeries* series;
        double x;
        double y;
    };
    std::vector<Mark> marks_;
};

}  // namespace klv::chart
