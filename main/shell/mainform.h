#pragma once
// TMainForm: the main window of the desktop program and the holder of the settings every other
// window reads (MainSettings). What it computes lives in plain classes beside it; the window
// gathers input, calls them and shows the results.

#include "main/shell/mainsettings.h"
#include "main/shell/menurights.h"
#include "main/shell/pricing.h"
#include "main/shell/sitestore.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QAbstractItemView;
class QAction;
class QPrinter;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolBar;

namespace klv {

class Database;
class TableChecks;
class WordTable;
struct ExportData;

class TMainForm : public QMainWindow, public MainSettings {
    Q_OBJECT

public:
    // The creation handler runs here: Kalvora.ini, formats, language, the shared log, user and
    // invoice tables. The program folder is klv::paths::programFolder().
    TMainForm(TableChecks& checks, Pricing& pricing, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Program-wide state beside the settings.
    bool Busy = false;       // a guarded command runs
    int ReporterCount = 0;   // open call-list browsers
    int GraphCountdown = 1;  // timer ticks until the traffic graph is drawn again
    bool FirstActivation = true;
    bool NewSiteCreated = false;
    std::string HelpFileName;  // the help pages
    std::string PluginHandle;  // the library last loaded by name
    // The re-pricing window: shows itself modally and tells whether it closed with OK. The
    // re-pricing command is offered once one is set.
    void setRectimeDialog(std::function<bool()> dialog);

    // The main window's texts in the active language ("@c..." keys).
    std::string msg(std::string_view key) const;
    const WordTable& words() const;

    void SetLangMain();
    void SaveMainSettings();
    void FormActivate();
    void RefreshKpC();
    void KpComboChange(int index);
    void UpdateSysInfo();
    void CreateDB();
    void ShowDataRange();
    void Timer1Timer();
    // The traffic graph (mainform_graph.cpp).
    void DrawGraph();
    void Image1MouseMove(int x);
    void pnlimg2Resize();
    QSpinBox* spDays = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* pnlimg2 = nullptr;
    double PixelsPerDay = 0;

    // One pricing progress line into calcMemo.
    void CalcProgressLine(const std::string& line);
    // Writes an event-log line through the login dialog's writer.
    void Writelog(std::string_view text);

    // The table import and export, grid printing and bulk change of the editing windows
    // (mainform_tableio.cpp). The dialogs start in the site folder.
    // validate, when given, checks the imported rows before they are kept (tableimport.h).
    using ImportCheck = std::function<std::string(Database& db)>;
    bool Importdbf(const std::string& folder, const std::string& table, const ImportCheck& validate = {});
    bool ImportdbfCapt(const std::string& folder, const std::string& table, const std::string& caption,
                       const ImportCheck& validate = {});
    // The import of a chosen file; true when it finished without being stopped.
    bool Importds(const std::string& folder, const std::string& table, const std::string& fileName,
                  const ImportCheck& validate = {});
    void Exportdbf(const ExportData& data, bool WithCalcFields);
    void ExportdbfCapt(const ExportData& data, bool WithCalcFields, const std::string& caption);
    void Exportds(const ExportData& data, bool WithCalcFields, const std::string& fileName);
    void Nyomtato(QAbstractItemView& grid, const std::string& title);
    // Sets fieldName to newValue in the rows of the grid's table whose keyField equals that of a
    // selected row; the grid's model must be a table's StoreTableModel.
    void ChangeAll(QAbstractItemView& grid, const std::string& keyField, const std::string& fieldName,
                   const std::string& newValue);
    // The print dialog: sets up the printer and tells whether only the selection is printed;
    // false when cancelled. Tests put a PDF printer set-up here.
    std::function<bool(QPrinter& printer, bool selectionOffered, bool& selectionOnly)> PrintSetup;
    // The file dialogs of the import and export: the chosen file, nullopt when cancelled. Tests
    // answer here.
    std::function<std::optional<std::string>(const std::string& title, bool save)> ChooseFile;

    // Commands.
    void CalcClick();
    void mnuImpZARKClick();
    void mnuExitClick();
    void mnuSysnewClick();
    void mnuSysmodClick();
    void mnuSysdelClick();
    void mnuGraphClick();
    void mnuHelpCntClick();
    void mnuAboutClick();
    // The windows of the administration (mainform_windows.cpp).
    void mnuCallDataClick();
    void mnuWorkPrefClick();
    void mnuPasswSetClick();
    void mnuLogClick();
    void mnuHonClick();
    // The tariff model and master-data editors (mainform_masterdata.cpp).
    void mnuDijClick();
    void mnuSzolgClick();
    void mnuInterCityClick();
    void mnuTavKodClick();
    void mnuPrimerClick();
    void mnuCoGroupClick();
    void mnuAccountClick();
    void mnuHolidayClick();
    void mnuNumbersClick();
    void mnuDisCountClick();
    // At activation: the customer-number file of [MAIN] UgyfImp, while it exists, is offered for
    // import into the current site's register.
    void offerCalledDirectoryImport();
    void chkTrackClick();

    // The menu as the rights see it, and the rights of a level applied to it.
    MenuShape menuShape() const;
    void applyMenuRights(int level);
    // Enables a command's control again, unless the user's rights keep it disabled.
    void restoreEnabled(QAction* action);
    // True for a menu item or tool button whose command this program has.
    bool hasCommand(QAction* action) const;
    // Disables the items whose command is missing (call after a command is added).
    void refreshCommandStates();

    // Components by their old names (menu items, tool buttons).
    QAction* action(const QString& name) const;
    QMenu* mainMenu(int index) const;
    int mainMenuCount() const;

    QComboBox* KpCombo = nullptr;
    QCheckBox* chkTrack = nullptr;
    QLabel* lblKozpont = nullptr;
    QPlainTextEdit* calcMemo = nullptr;
    QLabel* statusPanel(int index) const;

    TableChecks& tableChecks() { return checks_; }
    Pricing& pricing() { return pricing_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void buildMenu();
    void buildToolBar();
    void buildCentre();
    QWidget* buildGraph();
    void buildStatusBar();
    void connectCommands();
    void applyBackgroundSwitch();
    void firstActivation();
    void takeSiteFields(const SysRecord& r);
    int toolButtonHeight() const;
    // Runs a command; an error reaches the user in a message box and the program goes on.
    void guarded(const std::function<void()>& command);
    bool runPricing(bool showForm);

    TableChecks& checks_;
    Pricing& pricing_;
    std::map<QString, QAction*> actions_;
    std::map<QAction*, bool> rights_;  // the state the user's rights gave a menu item
    std::set<QAction*> commands_;      // items connected to a command
    QToolBar* toolBar_ = nullptr;
    QSplitter* centre_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QTimer* timer_ = nullptr;
    bool activating_ = false;
    std::function<bool()> RectimeDialog;
};

// The program-wide instance, created first at start-up.
extern TMainForm* MainForm;

// The monitor callback handed to the pricing library: a line into MainForm's memo.
void CalcProgressLine(const char* line);

}  // namespace klv
