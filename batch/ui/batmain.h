#pragma once
// TBatchMain: the batch program's small main window and its tray icon. It owns the program's
// logic (BatchProgram), drives it with a 500 ms timer and shows what it reports.

#include "batch/core/batchprogram.h"
#include "batch/ui/taskicon.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QTimer;

namespace klv::batch {

class TfrmBatchCalc;

class TBatchMain : public QMainWindow, public BatchView {
    Q_OBJECT
public:
    // Creates the window, runs the program's start-up and creates the options dialog.
    TBatchMain(BatchStartSettings settings, SiteImporter importer, QWidget* parent = nullptr);
    ~TBatchMain() override;

    BatchProgram& program() { return *program_; }
    TfrmBatchCalc* frmBatchCalc() const { return frmBatchCalc_; }
    TTaskIcon* taskIcon() const { return TaskIcon1; }

    // Copies the options' mail settings into the mail client; run when the window is first shown
    // and after every use of "Options...".
    std::function<void()> SetupSmtp;

    // BatchView
    void setStatus(const std::string& text) override;
    void setTrayHint(const std::string& text) override;
    void setAppTitle(const std::string& text) override;
    void showResult(const std::string& text) override;
    void resetLook() override;
    void setWorkingLook() override;

    // Menu commands.
    void mnuKismret1Click();  // Minimize
    void mnuMegnyit1Click();  // Open
    void mnuCanCloseClick();  // Closable
    void mnuAutoCalcClick();  // Options...
    void Timer1Timer();

    // Widgets by their old names, for tests.
    QLineEdit* edTime = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* StatLabel = nullptr;
    QLabel* lblResult = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* Fajl = nullptr;
    QAction* mnuKismret1 = nullptr;
    // "Closable" and "Options..." of the window's own menu, shown only where no tray offers them.
    QAction* mnuClosable = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* mnuMegnyit1 = nullptr;
    QAction* mnuCanClose = nullptr;
    QAction* mnuAutoCalc = nullptr;
    QAction* mnuKilps1 = nullptr;
    TTaskIcon* TaskIcon1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void mnuExitClick();  // Exit (both menus)
    void buildWidgets();
    void buildMenus();
    void hideToTray();
    void updateExitItems();
    // Without a tray the window's menu offers what the tray menu holds.
    void updateTrayFallback();

    std::unique_ptr<BatchProgram> program_;
    TfrmBatchCalc* frmBatchCalc_ = nullptr;
    bool smtpSetUp_ = false;
};

}  // namespace klv::batch
