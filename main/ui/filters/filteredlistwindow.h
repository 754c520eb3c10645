// TfrmFiltout: the filtered lists of the collected period, outgoing (gyujto.dbf) or incoming
// (gyujti.dbf): the calls browsed with a profile's column view, filtered through the filter
// dialog, saved as a list, exported and printed, and counted per day and time bucket into the
// frequency and busy tables and charts.
#pragma once

#ifndef Q_MOC_RUN
#include "common/datetime.h"
#include "main/core/calls/lookups.h"
#include "main/core/lists/filteredlist.h"
#endif

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QAbstractItemView;
class QAction;
class QComboBox;
class QEventLoop;
class QLabel;
class QTableView;

namespace klv {

struct MainSettings;
class ListTableModel;
class TDM1;
class TFilterform;
class TStatistic;
class WordTable;

class TfrmFiltout : public QMainWindow {
    Q_OBJECT

public:
    TfrmFiltout(const MainSettings& settings, const TDM1* dataModule, bool incomingList, QWidget* parent = nullptr);
    ~TfrmFiltout() override;

    const bool IncomingList;
    const std::string InfoTable;  // "gyujto.db" or "gyujti.db"
    const std::string ListTable;  // "gyujto.dbf" or "gyujti.dbf"

    // Shows the window modally; returns when it closes.
    void showModal();

    // Commands.
    void mnuFiltClick();
    // The filter dialog answered OK: take its period and condition and count again.
    void applyFilter();
    void mnuSaveClick();
    void saveAs(const std::string& chosen);
    void mnuExpClick();
    void mnuPrintClick();
    void mnuFieldsClick();
    void btnProfilClick();
    void cbProfilChange(int index);
    // The frequency or busy table of a resolution (bucket seconds) written to a file.
    void countTable(lists::CountKind kind, int seconds, const std::string& path);
    void countChart(lists::CountKind kind, int seconds);
    void SaveView();

    // The dialogs, answered here by tests: the saved list's name, the table file, the export
    // file with its type (1 xls .. 5 xml), the chart window before it is shown (then it is not
    // shown modally). nullopt: cancelled.
    std::function<std::optional<std::string>()> chooseSaveName;
    std::function<std::optional<std::string>()> chooseTableFile;
    std::function<std::optional<std::pair<int, std::string>>()> chooseExportFile;
    std::function<void(TStatistic&)> showChart;
    // The grid print of the main window.
    std::function<void(QAbstractItemView& grid, const std::string& title)> printGrid;
    // The export library's name or path.
    std::string exportLibrary = "klvexport";

    // The three name switches, shared by every filtered-list window of the run.
    static bool ShowExtName, ShowPinName, ShowPinCode;

    QTableView* DBGrid1 = nullptr;
    QComboBox* cbProfil = nullptr;
    TFilterform* filterDialog() const { return filterDialog_; }
    ListTableModel* model() const { return model_; }
    QLabel* statusPanel(int index) const { return panels_[index]; }
    QAction* action(const char* name) const;
    const lists::FilteredTotals& totals() const { return totals_; }
    const lists::FilterSql& filter() const { return filter_; }
    DateTime periodStart() const { return ki_; }
    DateTime periodEnd() const { return vi_; }
    std::string msg(std::string_view key) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void activate();
    void buildMenu();
    void buildToolBar();
    void run(const std::function<void()>& handler);
    void showTotals();
    void applyProfile(int profileId);
    void updateTextOptions();
    std::string valueField() const { return IncomingList ? "RING" : "N_VAL"; }
    std::vector<std::string> visibleFields() const;
    void askTableFile(lists::CountKind kind, int seconds);

    const MainSettings& settings_;
    const TDM1* dataModule_;
    Lookups lookups_;
    ListTableModel* model_ = nullptr;
    TFilterform* filterDialog_ = nullptr;
    QLabel* panels_[3] = {};
    std::map<std::string, QAction*> actions_;
    lists::FilterSql filter_;
    std::string filterText_;
    lists::FilteredTotals totals_;
    DateTime ki_, vi_;
    double valueLowerBound_ = 0;
    int profileId_ = 0;
    bool viewChanged_ = false;
    bool firstActivation_ = true;
    bool activating_ = false;
    QEventLoop* modalLoop_ = nullptr;
};

const WordTable& filteredListWords();

}  // namespace klv
