#pragma once
// Draws a statistics chart (StatChart) with Qt Charts: bars for a few points, lines for the
// minutes of a busy graph, the heading and extra title line, axis titles and the value range.

#include "main/core/statistics/statchart.h"

#include <QtCharts/QChartView>

#include <QStringList>

QT_BEGIN_NAMESPACE
class QAbstractAxis;
QT_END_NAMESPACE

namespace klv {

class StatChartView : public QChartView {
    Q_OBJECT
public:
    explicit StatChartView(QWidget* parent = nullptr);

    // Replaces what the chart shows by `data`.
    void draw(const statistics::StatChart& chartData);
    // The chart as a PNG picture of the given size; false when the file cannot be written.
    bool savePng(const QString& path, const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitAxisLabels();

    QAbstractAxis* xAxis_ = nullptr;  // the category axis, owned by the chart
    QStringList xLabels_;             // its labels
};

}  // namespace klv
