#pragma once
// TfrmPrew: the print form of the statistics chart: an A4 page with 10 mm margins, the title
// "Kalvora statisztikák" and the chart's picture centred below it, printed at once or shown in a
// modal preview.

class QPrinter;
class QWidget;

namespace klv::chart {

class ChartPanel;

class TfrmPrew {
public:
    // printer: the window's printer, whose orientation the page takes.
    TfrmPrew(ChartPanel& chart, QPrinter& printer);

    void print();
    void preview(QWidget* parent);
    // The page drawn onto a printer.
    void paintPage(QPrinter& printer);

private:
    ChartPanel& chart_;
    QPrinter& printer_;
};

}  // namespace klv::chart
