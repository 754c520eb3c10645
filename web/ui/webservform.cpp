/*
 * Main window of the web server, with start, stop and clear buttons, a memo of log lines, the list
 * of logged-in users, three status panels and the menus. A 100 ms timer drains lines from log_
 * into the memo and refreshes the buttons. A one-second timer, started only once the server
 * listens, sweeps sessions and refreshes the user list. On first show the window reads its
 * geometry and the web settings from the ini file, opens the log file if asked and starts the
 * server. On close it stops the server, saves the settings and closes the log file, and closed_
 * keeps this from running twice.
 */
#include "web/ui/webservform.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "web/ui/systemdialog.h"
#include "web/ui/usersdialog.h"
#include "web/ui/webaboutbox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace klv::web {

namespace {

constexpr int kMemoLines = 201;  // at most 200 lines stay when a line is added

}  // namespace

TWebServForm::TWebServForm(std::string programFolder, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(paths::withTrailingSlash(programFolder)),
      iniPath_(optionsFilePath(programFolder_)),
      logPath_(logFilePath(programFolder_)),
      server_(log_)
{
    setObjectName("WebServForm");
    setWindowTitle(QString::fromUtf8("Kalvora – webes lekérdező kiszolgáló"));
    buildWidgets();
    tmrUsers = new QTimer(this);
    tmrUsers->setObjectName("tmrUsers");
    // Not started here: only FormShow and StartButtonClick start it, and only once the server
    // listens.
    tmrUsers->setInterval(1000);
    connect(tmrUsers, &QTimer::timeout, this, [this] { tmrUsersTimer(); });
    logTimer_ = new QTimer(this);
    logTimer_->setInterval(100);
    connect(logTimer_, &QTimer::timeout, this, [this] { showWaitingLines(); });
    // Runs for the window's whole life, so the buttons follow the server's state even when no line
    // arrives.
    logTimer_->start();
}

// Covers a window destroyed without a close event: the server is stopped and the log file closed,
// but the settings are not saved.
TWebServForm::~TWebServForm()
{
    if (!closed_) {
        server_.stop();
        log_.closeFile();
    }
}

void TWebServForm::buildWidgets()
{
    auto* central = new QWidget(this);
    auto* buttons = new QHBoxLayout;
    StartButton = new QPushButton(QString::fromUtf8("&Start"), central);
    StartButton->setObjectName("StartButton");
    StopButton = new QPushButton(QString::fromUtf8("St&op"), central);
    StopButton->setObjectName("StopButton");
    ClearButton = new QPushButton(QString::fromUtf8("&Töröl"), central);
    ClearButton->setObjectName("ClearButton");
    StopButton->setEnabled(false);
    buttons->addWidget(StartButton);
    buttons->addWidget(StopButton);
    buttons->addWidget(ClearButton);
    buttons->addStretch(1);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });

    DisplayMemo = new QPlainTextEdit(central);
    DisplayMemo->setObjectName("DisplayMemo");
    DisplayMemo->setReadOnly(true);
    DisplayMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    DisplayMemo->setMaximumBlockCount(kMemoLines);
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    DisplayMemo->setFont(mono);

    lblUsers = new QLabel(QString::fromUtf8("Belépve:"), central);
    lblUsers->setObjectName("lblUsers");
    lbUsers = new QListWidget(central);
    lbUsers->setObjectName("lbUsers");
    auto* users = new QVBoxLayout;
    users->addWidget(lblUsers);
    users->addWidget(lbUsers, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(DisplayMemo, 4);
    body->addLayout(users, 1);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);
    setCentralWidget(central);

    statusBar()->setObjectName("StatusBar1");
    const char* texts[] = {"Kapcsolatok: 0", "Felhasználók: 0", "Naplózás: --"};
    const int widths[] = {100, 100, 150};
    // Panel 0 shows connections (updateButtons), panel 1 the logged-in users (tmrUsersTimer and
    // StopButtonClick), and panel 2 the log file state (updateLogPanel).
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(QString::fromUtf8(texts[i]), this);
        panels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels[i]);
    }

    menuBar()->setObjectName("MainMenu1");
    QMenu* file = menuBar()->addMenu(QString::fromUtf8("Fájl"));
    mnuExit = file->addAction(QString::fromUtf8("Kilépés"), this, [this] { mnuExitClick(); });
    mnuExit->setObjectName("mnuExit");
    QMenu* settings = menuBar()->addMenu(QString::fromUtf8("Beállítások"));
    mnuSystem = settings->addAction(QString::fromUtf8("Rendszer..."), this, [this] { mnuSystemClick(); });
    mnuSystem->setObjectName("mnuSystem");
    mnuRights = settings->addAction(QString::fromUtf8("Felhasználók..."), this, [this] { mnuRightsClick(); });
    mnuRights->setObjectName("mnuRights");
    QMenu* help = menuBar()->addMenu(QString::fromUtf8("Súgó"));
    mnuAbout = help->addAction(QString::fromUtf8("Névjegy"), this, [this] { mnuAboutClick(); });
    mnuAbout->setObjectName("mnuAbout");
    mnuHelpMain = help->addAction(QString::fromUtf8("Tartalom"));
    mnuHelpMain->setObjectName("mnuHelpMain");
    resize(760, 480);
}

void TWebServForm::Log(std::string_view text) { log_.log(text); }

void TWebServForm::showWaitingLines()
{
    const std::vector<std::string> lines = log_.takeLines();
    if (!lines.empty()) {
        // The lines of a busy while go in at once, and of those only what the memo keeps: laying
        // out and scrolling line by line would take the server's processor from its requests.
        std::string text;
        const size_t kept = kMemoLines;
        for (size_t i = lines.size() > kept ? lines.size() - kept : 0; i < lines.size(); ++i)
            text += (text.empty() ? "" : "\n") + lines[i];
        DisplayMemo->appendPlainText(QString::fromStdString(text));
        DisplayMemo->verticalScrollBar()->setValue(DisplayMemo->verticalScrollBar()->maximum());
    }
    // Runs even when no line arrived, so the buttons and the connection count refresh on every
    // tick.
    updateButtons();
}

void TWebServForm::OpenLogFile()
{
    log_.openFile(logPath_);
    // LogToFile follows whether the file really opened, so a failed open turns the setting off and
    // saveSettings writes it as off.
    settings_.LogToFile = log_.fileOpen();
    updateLogPanel();
}

void TWebServForm::CloseLogFile()
{
    log_.closeFile();
    settings_.LogToFile = false;
    updateLogPanel();
}

void TWebServForm::updateLogPanel()
{
    panels[2]->setText(QString::fromUtf8(log_.fileOpen() ? "Naplózás: BE" : "Naplózás: KI"));
}

void TWebServForm::updateButtons()
{
    const bool listening = server_.listening();
    StartButton->setEnabled(!listening);
    // Stop stays disabled while any query runs, since StopButtonClick refuses then anyway.
    StopButton->setEnabled(listening && server_.runningQueries() == 0);
    panels[0]->setText(QString("Kapcsolatok: %1").arg(server_.openConnections()));
}

void TWebServForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, such as after restoring the window, skip
    // it.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TWebServForm::FormShow()
{
    const IniFile ini(iniPath_);
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1024, 768);
    const int w = ini.readInteger("WindowMain", "Width", width());
    const int h = ini.readInteger("WindowMain", "Height", height());
    // The window is resized first so that the default position centres the stored size. With 1920
    // by 1040 available and a 760 by 480 window, Left defaults to 580 and Top to 280.
    resize(w, h);
    move(ini.readInteger("WindowMain", "Left", (screen.width() - width()) / 2),
         ini.readInteger("WindowMain", "Top", (screen.height() - height()) / 2));
    settings_ = readWebSettings(ini, webBaseFolder(programFolder_));
    // The file is opened before startUp runs, so the server starts up with the file already open.
    if (settings_.LogToFile)
        OpenLogFile();
    updateLogPanel();
    DisplayMemo->clear();
    Log("    HTTP:");
    Log("        cpp-httplib " + listenerLibraryVersion());
    server_.startUp(settings_);
    if (server_.listening())
        tmrUsers->start();
    showWaitingLines();
}

void TWebServForm::StartButtonClick()
{
    if (server_.start(settings_))
        tmrUsers->start();
    showWaitingLines();
}

void TWebServForm::StopButtonClick()
{
    // Checked again because a query may start between two ticks while the button is still enabled.
    if (server_.runningQueries() > 0)
        return;
    // The user timer is stopped first. The list and the panel are reset here because nothing else
    // refreshes them once the timer stops.
    tmrUsers->stop();
    server_.stop();
    lbUsers->clear();
    panels[1]->setText(QString::fromUtf8("Felhasználók: 0"));
    showWaitingLines();
}

void TWebServForm::ClearButtonClick() { DisplayMemo->clear(); }

void TWebServForm::tmrUsersTimer()
{
    WebCore* core = server_.core();
    // When core() is null, nothing is swept and the list and panel stay as they are.
    if (!core)
        return;
    core->sweep();
    const std::vector<std::string> names = core->sessions().userNames();
    // The list is rebuilt only when the number of names changes; the count panel is set on every
    // tick.
    if (lbUsers->count() != static_cast<int>(names.size())) {
        lbUsers->setUpdatesEnabled(false);
        lbUsers->clear();
        for (const std::string& n : names)
            lbUsers->addItem(QString::fromStdString(n));
        lbUsers->setUpdatesEnabled(true);
    }
    panels[1]->setText(QString::fromUtf8("Felhasználók: %1").arg(names.size()));
}

void TWebServForm::mnuSystemClick()
{
    TfrmSystem dialog(settings_, this);
    // Only the time-out, the header switch and the data path reach a running core. Address and
    // port take effect when Start next passes settings_ to start.
    if (dialog.exec() == QDialog::Accepted) {
        settings_ = dialog.settings();
        if (WebCore* core = server_.core()) {
            core->setTimeOut(clampTimeOut(settings_.TimeOut));
            core->setDisplayHeader(settings_.DisplayHeader);
            core->setDataPath(settings_.DataPath);
        }
    }
    // Runs on Cancel too, so the log file is opened or closed according to settings_ whatever the
    // answer.
    if (settings_.LogToFile)
        OpenLogFile();
    else
        CloseLogFile();
}

void TWebServForm::mnuRightsClick()
{
    // Live sessions are passed only while a core exists, so deleting a user while there is no core
    // touches no session.
    TfrmUsers dialog(settings_.DataPath, server_.core() ? &server_.core()->sessions() : nullptr, this);
    dialog.exec();
}

void TWebServForm::mnuAboutClick()
{
    TAboutBox box(this);
    box.exec();
}

void TWebServForm::mnuExitClick() { close(); }

void TWebServForm::saveSettings()
{
    IniFile ini(iniPath_);
    try {
        ini.writeInteger("WindowMain", "Top", y());
        ini.writeInteger("WindowMain", "Left", x());
        ini.writeInteger("WindowMain", "Width", width());
        ini.writeInteger("WindowMain", "Height", height());
        WebSettings kept = settings_;
        // Once the server has used a port, the address and port it last used are written instead
        // of the values in settings_.
        if (!server_.lastPort().empty()) {
            kept.ServIP = server_.lastAddress();
            kept.Port = server_.lastPort();
        }
        writeWebSettings(ini, kept);
    } catch (const std::exception& e) {
        showError(std::string("A beállítások nem menthetők: ") + e.what());
    }
}

void TWebServForm::closeEvent(QCloseEvent* event)
{
    // The remaining lines are drained after the server stops, the settings are saved, and the log
    // file is closed last. closed_ then makes the destructor skip the shutdown.
    if (!closed_) {
        tmrUsers->stop();
        server_.stop();
        showWaitingLines();
        saveSettings();
        log_.closeFile();
        closed_ = true;
    }
    event->accept();
}

}  // namespace klv::web
