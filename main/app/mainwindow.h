// TMainForm: the main window of the desktop program. It holds the settings every other window
// reads (MainSettings), the run's user session, the data module and the table transfer, and
// hands each window the ones it needs. What it computes lives in plain classes of the core; the
// window gathers input, calls them and shows the results.
#pragma once

#include "main/core/pricing/pricing.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/sites/sitestore.h"
#include "main/core/users/menurights.h"
#include "main/core/users/usersession.h"
#include "main/ui/tables/tabletransfer.h"
#include "main/ui/users/windowrights.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QAction;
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

namespace lists {
enum class UnitKind;
}
class TableChecks;
class TDM1;
class WordTable;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The creation handler runs here: Kalvora.ini, formats, language, the shared log, user and
    // invoice tables. The program folder is klv::paths::programFolder().
    TMainForm(TableChecks& checks, Pricing& pricing, QWidget* parent = nullptr);
    ~TMainForm() override;

    MainSettings& settings() { return settings_; }
    const MainSettings& settings() const { return settings_; }
    UserSession& session() { return *session_; }
    TableTransfer& tableTransfer() { return tableTransfer_; }
    // The data module, made at start-up after the main window (nullptr before).
    TDM1* dataModule() const { return dataModule_; }
    void setDataModule(TDM1* dataModule) { dataModule_ = dataModule; }

    // Program-wide state beside the settings.
    bool Busy = false;       // a guarded command runs
    int ReporterCount = 0;   // open call-list browsers
    int GraphCountdown = 1;  // timer ticks until the traffic graph is drawn again
    int rowsNamedTold_ = 0;
    std::string checkedAtActivation_;  // the folder the first activation checked already
    bool FirstActivation = true;
    bool NewSiteCreated = false;
    std::string HelpFileName;  // the help pages
    std::string PluginHandle;  // the library last loaded by name
    // The re-pricing window: shows itself modally and tells whether it closed with OK. The
    // re-pricing command is offered once one is set.
    void setRectimeDialog(std::function<bool(RightProof<rights::Recalc>)> dialog);

    // The main window's texts in the active language ("@c..." keys).
    std::string msg(std::string_view key) const;
    const WordTable& words() const;

    void SetLangMain();
    void SaveMainSettings();
    void FormActivate();
    void RefreshKpC();
    void UpdateSysInfo();
    void CreateDB();
    // Tells once how many rows the table checks named since the last time it told (the first
    // activation checks twice: the folder it starts on, then the site chosen).
    void tellRowsNamed();
    void ShowDataRange();
    void Timer1Timer();
    // The traffic graph (mainwindowgraph.cpp).
    void DrawGraph();
    void Image1MouseMove(int x);
    void pnlimg2Resize();
    QSpinBox* spDays = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* pnlimg2 = nullptr;
    double PixelsPerDay = 0;

    // One pricing progress line into calcMemo.
    void CalcProgressLine(const std::string& line);
    // Writes an event-log line through the session's writer.
    void Writelog(std::string_view text);

    // Commands.
    void mnuImpZARKClick();
    void mnuExitClick();
    void mnuSysnewClick();
    void mnuSysmodClick();
    void mnuSysdelClick();
    void mnuGraphClick();
    void mnuTotalRepClick();
    void mnuStructClick();
    void mnuHelpCntClick();
    void mnuAboutClick();
    // The windows of the administration (mainwindowadmin.cpp).
    void mnuCallDataClick();
    void mnuWorkPrefClick();
    void mnuPasswSetClick();
    void mnuLogClick();
    void mnuBatchSetClick();
    void mnuHonClick();
    // The call lists (mainwindowlists.cpp).
    void mnuCalendarClick();
    void mnuCoRepClick();
    void mnuExtRepClick();
    void mnuDeptRepClick();
    void mnuAccRepClick();
    void mnuPINRepClick();
    void mnuBrowseClick();
    void mnuFiltRepClick();
    void mnuIncomClick();
    void openFilteredList(bool incoming);
    void mnuPrintClick();
    void mnuLstDelClick();
    void mnuGlobalsrchClick();
    void mnuCalledClick();
    void mnuHotelClick();
    void btnOutGoClick();
    void openReportWindow(lists::UnitKind kind);
    // True when the logged-in user's rights allow a path of the program's table of paths (a
    // control of the main window, kMainWindow, or of another window); read from menu.db now.
    bool pathAllowed(std::string_view window, std::string_view control) const;
    // The proof of the entry whose tables a command's window writes, asked as the command runs;
    // the refusal is told with the command's caption where the level lacks it.
    template <class Entry>
    std::optional<RightProof<Entry>> entryRight(const char* command) const
    {
        return proveRight<Entry>(session_->rights(), commandCaption(command), settings_.LanguageIndex);
    }
    // The tariff model and master-data editors (mainwindowmasterdata.cpp).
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
    // The mobile bills: the two imports, the device register and the mobile lists
    // (mainwindowmobile.cpp).
    void mnuTMobilClick();
    void mnuPGSMClick();
    void mnuMobEszkClick();
    void mnuMobLstClick();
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

signals:
    // The user chose another language: the windows made at start-up follow at once.
    void languageChanged(int languageIndex);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void KpComboChange(int index);
    // The re-pricing command: the re-pricing window, then the pricing of the chosen period.
    void CalcClick();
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
    bool runPricing(RightOf<rights::Recalc, rights::Imp> right, bool showForm);
    std::string commandCaption(const char* command) const;

    MainSettings settings_;
    TableChecks& checks_;
    Pricing& pricing_;
    std::unique_ptr<UserSession> session_;
    TableTransfer tableTransfer_;
    TDM1* dataModule_ = nullptr;
    std::map<QString, QAction*> actions_;
    std::map<QAction*, bool> rights_;  // the state the user's rights gave a menu item
    std::set<QAction*> commands_;      // items connected to a command
    QToolBar* toolBar_ = nullptr;
    QSplitter* centre_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QTimer* timer_ = nullptr;
    bool activating_ = false;
    std::function<bool(RightProof<rights::Recalc>)> RectimeDialog;
};

}  // namespace klv
