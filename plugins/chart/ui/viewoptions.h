#pragma once
// TfrmViewOptions: the view options tool window of the statistics chart ("Nézeti beállítások"):
// legend, bar layout, the 3D settings, zoom and scroll buttons. It loads [VIEW] of charts.ini
// when it is made, acts on the chart at every change, and writes [VIEW] back when it goes.
// Qt Charts draws flat: the 3D settings are kept, shown and written, but the chart stays 2D.

#include "plugins/chart/core/chartsettings.h"

#include <QDialog>

#include <array>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QScrollBar;

namespace klv::chart {

class ChartPanel;

class TfrmViewOptions : public QDialog {
    Q_OBJECT

public:
    TfrmViewOptions(ChartPanel& chart, std::string iniPath, QWidget* parent = nullptr);
    ~TfrmViewOptions() override;

    // The settings as the controls hold them.
    ViewSettings settings() const;

private:
    void buildControls();
    void load(const ViewSettings& view);
    void legendClick(int index);
    void multibarClick(int index);
    void cb3DClick();
    void cbOrthoClick();
    void scrollBarChange();
    void buttonClick(int tag);

    ChartPanel& chart_;
    std::string iniPath_;
    QButtonGroup* rgLegend_ = nullptr;
    QButtonGroup* rgMultibar_ = nullptr;
    QCheckBox* cb3D_ = nullptr;
    QCheckBox* cbOrtho_ = nullptr;
    QGroupBox* gb3D_ = nullptr;
    enum Bar { Zoom, Depth, Rotation, Elevation, HOffset, VOffset, Perspective, BarCount };
    std::array<QScrollBar*, BarCount> bars_{};
    std::array<QLabel*, BarCount> values_{};
};

}  // namespace klv::chart
