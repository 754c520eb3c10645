#pragma once
// The legend of the statistics chart: a colour box and a text per line, one line per series or
// one per point of the page shown. Drawn by the widget and into exported pictures alike.

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace klv::chart {

class ChartLegend : public QWidget {
public:
    struct Entry {
        QColor colour;
        QString text;
    };

    explicit ChartLegend(QWidget* parent = nullptr);

    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return entries_; }
    // Lines stacked (left and right) or flowing in rows (top and bottom).
    void setVertical(bool vertical);

    // Draws the lines into rect of any painter; lines that do not fit are left out.
    void paintInto(QPainter& painter, const QRect& rect) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineHeight() const;
    int entryWidth(const Entry& entry) const;

    std::vector<Entry> entries_;
    bool vertical_ = true;
};

}  // namespace klv::chart
