#pragma once
// TWebServForm: the web query server's main window. It starts and stops the server, shows the
// server log and the users logged in, and opens the settings, the web users and the about box.

#include "web/core/weblog.h"
#include "web/core/websettings.h"
#include "web/server/servercontrol.h"

#include <QMainWindow>

#include <string>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace klv::web {

class TWebServForm : public QMainWindow {
    Q_OBJECT

public:
    // The options file and the log file lie in programFolder.
    explicit TWebServForm(std::string programFolder, QWidget* parent = nullptr);
    ~TWebServForm() override;

    void Log(std::string_view text);
    void OpenLogFile();
    void CloseLogFile();

    void FormShow();
    void ClearButtonClick();
    void mnuSystemClick();
    void mnuRightsClick();
    void mnuAboutClick();
    void mnuExitClick();
    void tmrUsersTimer();

    WebSettings& settings() { return settings_; }
    ServerControl& server() { return server_; }
    WebLog& webLog() { return log_; }
    // Shows the lines that wait in the server log (the window does it every 100 ms itself).
    void showWaitingLines();

    QPushButton* StartButton = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QLabel* lblUsers = nullptr;
    QPlainTextEdit* DisplayMemo = nullptr;
    QListWidget* lbUsers = nullptr;
    QLabel* panels[3] = {};  // StatusBar1: connections, users, log file
    QTimer* tmrUsers = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuSystem = nullptr;
    QAction* mnuRights = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuHelpMain = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartButtonClick();
    void StopButtonClick();
    void buildWidgets();
    void updateButtons();
    void updateLogPanel();
    void saveSettings();

    std::string programFolder_;
    std::string iniPath_;
    std::string logPath_;
    WebSettings settings_;
    WebLog log_;
    ServerControl server_;
    QTimer* logTimer_ = nullptr;
    bool shown_ = false;
    bool closed_ = false;
};

}  // namespace klv::web
