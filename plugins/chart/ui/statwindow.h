#pragma once
// TfrmStat: the statistics chart window of the chart plug-in ("Statisztikák"): its menus draw
// the distribution, answer, top and occupancy charts of the site's collected calls; the chart is
// paged, tuned in the view options, exported, copied and printed.

#include "plugins/chart/core/chartdata.h"
#include "plugins/chart/core/occupancy.h"
#include "plugins/chart/ui/chartpictures.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QWidget;

namespace klv {
class Database;
}

namespace klv::chart {

class ChartPanel;
class TfrmViewOptions;

class TfrmStat : public QDialog {
    Q_OBJECT

public:
    // dataFolder: the site folder, ending in "/".
    explicit TfrmStat(std::string dataFolder, QWidget* parent = nullptr);
    ~TfrmStat() override;

    const std::string& dataFolder() const { return dataFolder_; }
    int topN() const { return topN_; }
    ChartPanel& chartPanel() { return *chart_; }
    TfrmViewOptions& viewOptions() { return *viewOptions_; }
    // 0 month view, 1 day view, 2 hour view of the occupancy charts.
    int viewLevel() const { return viewLevel_; }
    QPrinter& printer() { return *printer_; }

    // The save dialog: the chosen file and filter (0-based), or nullopt when cancelled. Tests
    // answer it here; by default it is the file dialog.
    struct SaveChoice {
        std::string path;
        int filter = 0;
    };
    std::function<std::optional<SaveChoice>(const QString& filters)> ChooseSaveFile;
    // The printer setup dialog; true when confirmed.
    std::function<bool(QPrinter& printer)> PrinterSetup;
    // The unit picker of the occupancy charts; true when confirmed (it wrote tmpChart.db).
    std::function<bool(UnitMode mode)> PickUnits;

    // The data export and picture files (the commands of "&Fájl" after their dialog).
    void ExportXls(const std::string& path);
    void ExportCsv(const std::string& path);
    void SavePicture(const std::string& path, PictureFormat format);

private:
    void buildMenus(QMenuBar* bar);
    QWidget* buildBottomPanel();
    QAction* item(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler);

    // Draws a chart made by build; a failed build leaves what it made and shows the error.
    void prepareChart(const std::function<void(ChartData&)>& build);
    void withDatabase(const std::function<void(Database&, ChartData&)>& build);
    void updatePaging();
    void btnPageClick(const QString& name);
    void edPageChange();
    void topNClick(int n);
    void chartClick(const QString& label);

    void mnuFoglGrafClick(UnitMode mode);
    void TerheltNapClick(const QString& label);
    void TerheltOraClick(const QString& label);
    void mnuBackClick();

    void mnuExportClick();
    void mnuSaveAsClick();
    void mnuCopyClick();
    void mnuPreviewClick();
    void mnuPrintClick();
    void mnuPrinterSetupClick();
    std::optional<SaveChoice> chooseFile(const QString& filters);

    std::string dataFolder_;
    std::string iniPath_;
    int topN_ = 10;
    ChartPanel* chart_ = nullptr;
    TfrmViewOptions* viewOptions_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    OccupancyCharts occupancy_;
    UnitMode unitMode_ = UnitMode::Extensions;
    int viewLevel_ = 0;
    int shownDay_ = 0;

    QMenu* mnuTop_ = nullptr;
    QAction* mnuBack_ = nullptr;
    QWidget* pnlBottom_ = nullptr;
    QPushButton* btnPrev_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QLineEdit* edPage_ = nullptr;
    QLabel* lblPage_ = nullptr;
};

}  // namespace klv::chart
