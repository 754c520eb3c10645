// TfrmGongy: the cumulative-list window ("Göngyölt listák"). It starts a computation of the
// chosen kind, shows the result as a tree-aware grid with its sort order and navigation, saves
// and opens ".gnl" lists, exports the list or the cost-limit table, hands the list to billing
// and keeps the cost-limit table of the site.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/cumulative/costlimittable.h"
#include "main/core/cumulative/cumulativeprofile.h"
#include "main/core/cumulative/cumulativeview.h"
#include "main/core/cumulative/gongysettings.h"
#include "main/core/cumulative/gongyview.h"
#include "platform/rights/rightproof.h"
#endif

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFont;
class QLabel;
class QPrinter;
class QStackedWidget;
class QTableView;

namespace klv {

struct MainSettings;
class Database;
class RawPrintJob;

namespace cumulative {
class CumulativeListModel;
class CostLimitModel;
}  // namespace cumulative

class TfrmGongy : public QMainWindow {
    Q_OBJECT

public:
    TfrmGongy(const MainSettings& settings, RightProof<rights::TotalRep> right, QWidget* parent = nullptr);
    ~TfrmGongy() override;

    cumulative::ListKind listKind() const { return kind_; }
    const cumulative::CumulativeView& view() const { return view_; }
    bool busy() const { return busy_; }
    // Characters per line of character-mode printing.
    int lineWidth() const { return lineWidth_; }
    QPrinter& printer() { return *printer_; }

    // Tests answer the system's file, printer and font dialogs, which cannot be driven offscreen:
    // the file dialogs with the path to use (empty for a cancelled dialog), the printer's dialogs
    // with false for cancelled, the font dialog with nullopt for cancelled; and they name the raw
    // job of the chosen printer. The window's own dialogs, and the export's save dialog with its
    // list of formats, are shown modally and answered there.
    std::function<std::string(const QString& title, const QString& filter, bool save)> askFile;
    std::function<bool(QPrinter&)> printDialog;
    std::function<bool(QPrinter&)> pageSetupDialog;
    std::function<std::unique_ptr<RawPrintJob>(const QPrinter&)> rawJob;
    std::function<std::optional<QFont>(const QFont&)> askFont;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Computes a new list of the kind and shows it.
    void newList(cumulative::ListKind kind);
    void mnuSaveClick();
    void mnuOpenClick();
    void mnuExcClick();
    void mnuSAPClick();
    void mnuInvoxaClick();
    // Preview and print in the mode of [REPORT] PrintGraph: the graphic page or character mode.
    void mnuPreviewClick();
    void mnuPrintClick();
    void mnuPageSetClick();
    void mnPreviewClickChar();
    void mnPrintClickChar();
    // The list as shown onto a printer.
    void printTo(QPrinter& printer);
    void mnuColumnsClick();
    void mnuFontClick();
    // Charts in the statistics window: the current row's directions (2D) or every shown row's
    // (3D), by charge, duration or count.
    enum class ChartValue { Charge, Duration, Count };
    void chartClick(bool everyRow, ChartValue value);
    void mnuKKRTClick();
    void mnuFUnitClick(cumulative::SortOrder order);
    void mnuSumClick();
    void mnuWKKRTClick();
    void mnuExtractAllClick();
    void mnuFilterClick();
    void mnuOptionsClick();
    void mnuLevelTopClick();
    void mnuLevelUpClick();
    void mnuStepInClick();
    void mnukkrtNewClick();
    void mnuResetColClick();
    void mnukkrtResetClick();
    void mnukkrtOpenClick();
    void mnukkrtSaveClick();
    void cbProfilChange();

    // Opens a saved list as the window's list.
    void openList(const std::string& path);
    // Re-reads the shown list and the cost-limit table.
    void redisplay();

    void buildMenu();
    void fillProfiles();
    std::string siteFile(const char* name) const;
    std::string word(const char* key) const;
    QString qword(const char* key) const;
    std::vector<std::string> visibleFields() const;
    std::string fileFor(const QString& title, const QString& filter, bool save);
    const cumulative::CumulativeRow* currentRow() const;
    void showPanel(bool costLimit);
    void reshow();
    void setTitle();
    void measureLineWidth();
    std::unique_ptr<RawPrintJob> rawJobForPrinter();
    std::vector<std::string> characterLines() const;
    void rememberColumnWidths();
    void applyColumnWidths();
    void saveView();

    const MainSettings& settings_;
    std::unique_ptr<Database> site_;
    std::unique_ptr<Database> shared_;
    cumulative::GongySettings gongy_;
    cumulative::CumulativeProfile profile_;
    cumulative::ListKind kind_ = cumulative::ListKind::Extensions;
    cumulative::CumulativeView view_;
    std::vector<const cumulative::CumulativeRow*> shown_;
    std::string listSource_;  // empty: the site's gongy.dbf, else an opened ".gnl"
    bool busy_ = false;
    bool cancelRequested_ = false;
    bool valuedCallsOnly_ = true;
    std::vector<int> trunkGroups_;
    std::unique_ptr<QPrinter> printer_;
    int lineWidth_ = 78;
    bool printGraph_ = true;  // [REPORT] PrintGraph: the graphic page, else character mode
    int gCorrect_ = 360;      // [REPORT] GCorrect
    std::vector<cumulative::ViewField> viewFields_;

    QWidget* NaviPanel = nullptr;
    QComboBox* cbProfil = nullptr;
    QStackedWidget* panels_ = nullptr;
    QWidget* PanelGN = nullptr;
    QTableView* DBGrid1 = nullptr;
    QWidget* PanelKK = nullptr;
    QTableView* DBGrid2 = nullptr;
    QLabel* sbar = nullptr;
    cumulative::CumulativeListModel* listModel_ = nullptr;
    cumulative::CostLimitModel* costModel_ = nullptr;
    std::map<std::string, QAction*> actions_;
    RightProof<rights::TotalRep> right_;
};

}  // namespace klv
