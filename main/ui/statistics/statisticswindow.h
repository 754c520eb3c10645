#pragma once
// TStatistic: the statistics window ("Statisztika"). Other windows fill its chart and show it;
// its own menu computes the traffic statistics of the monthly call tables, the busy tables of
// trunk ports and extensions and the answer statistics, and prints or exports what is shown.

#include "main/core/settings/mainsettings.h"
#include "main/core/statistics/busytable.h"
#include "main/core/statistics/statchart.h"
#include "main/core/statistics/trafficstatistics.h"

#include <QDialog>

#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;

namespace klv {

class BusyGridView;
class StatChartView;
class TCallForm;
class TStaTime;
class TfrmStatValGrp;
class TfrmStatValaszt;

class TStatistic : public QDialog {
    Q_OBJECT
public:
    explicit TStatistic(const MainSettings& settings, QWidget* parent = nullptr);
    ~TStatistic() override;

    // Chart host: a caller opens the data for its series and points, sets legends, values,
    // labels and titles, then showChart() draws it.
    statistics::StatChart& chartData() { return chart_; }
    void showChart();

    TStaTime* dateDialog() const { return StaTime; }

    // Menu commands.
    void mnuCOInClick();
    void mnuCOOutClick();
    void MellkekClick();
    void mnuExtInClick();
    void mnuKtghClick();
    void mnuCallTypeClick();
    void mnuCallRouteClick();
    void Idbellts1Click();
    void mnuCoBusyClick(bool graph);
    void mnuCoTabClick(bool graph);
    void mnuExtTabClick(bool graph);
    void mnuAnswxClick();
    void mnuRingInClick();
    void mnuDurInClick();
    void mnuExpClick();
    void Nyomtat1Click();

    void done(int result) override;

private:
    QAction* radio(QMenu* menu, const char* name, class QActionGroup* group);
    void buildMenu();
    void unitCommand(int kind);
    void Kigyujtes(int kind, const std::string& title);
    void CoBusyCalc(bool graph, int kind);
    void answerCommand(int which);
    bool pickUnits(int kind);
    statistics::TrafficRequest trafficRequest(int kind) const;
    std::string text(const char* key) const;
    void showBusyPanel(bool visible);
    void StringGrid1MouseDown(int row, int column);

    MainSettings settings_;
    int lang_ = 0;
    statistics::StatChart chart_;
    statistics::BusyTable busy_;
    bool busyExport_ = false;
    // What the last traffic computation gave, for the data export.
    std::vector<statistics::SlotValues> trafficRows_;
    std::vector<std::string> trafficUnits_;

    StatChartView* ChartFX1;
    QWidget* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QScrollArea* gridScroll_;
    BusyGridView* StringGrid1;
    QAction* ModVal;
    QAction* ModPiece;
    QAction* ModDur;
    QAction* ModAll;
    QAction* ModItem;
    QAction* YearMonth;
    QAction* MonthDay;
    QAction* DayHour;

    TStaTime* StaTime;
    TfrmStatValaszt* frmStatValaszt;
    TCallForm* CallForm;
    TfrmStatValGrp* frmStatValGrp;
};

}  // namespace klv
