/*
 * Builds the fixed-size main window of the batch program, with time, status, result and a progress
 * bar, a File menu and a tray icon with its own popup menu, and creates the BatchProgram that does
 * the work. A 500 ms timer drives the program's minute cycle, moves the progress bar while a cycle
 * is busy and closes the window when the cycle asks for it. Closing, hiding and exiting go through
 * the program's close rules, and the tray menu items change with whether the window is hidden. The
 * mail client is set up on the first show and after every options dialog.
 */
#include "batch/ui/batmain.h"

#include "batch/core/batchtexts.h"
#include "batch/core/batchwords.h"
#include "batch/ui/batcalc.h"
#include "batch/ui/batchicon.h"
#include "common/clock.h"
#include "common/displaytext.h"
#include "platform/text/qtext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace klv::batch {

TBatchMain::TBatchMain(BatchStartSettings settings, SiteImporter importer, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("BatchMain");
    setWindowIcon(batchIcon());
    // Widgets and menus are built before program_ exists, so updateExitItems in buildMenus
    // disables both Exit items until the close rules allow them.
    buildWidgets();
    buildMenus();
    batchMainWords().apply(this, kBatchLanguage);
    TaskIcon1->setHint(batchMainWords().qtext("TaskIcon1.Hint", kBatchLanguage));
    TaskIcon1->setActive(true);
    updateTrayFallback();

    program_ = std::make_unique<BatchProgram>(std::move(settings), *this, std::move(importer));
    // Whenever the program calls keepAlive, pending events are processed, so the window can
    // repaint and respond while the program is inside a call.
    program_->keepAlive = [] { QCoreApplication::processEvents(); };
    SetupSmtp = [this] { program_->mailSession().SetupSmtp(); };
    program_->start();
    frmBatchCalc_ = new TfrmBatchCalc(*program_, this);
    // After "Options..." the mail client takes the mail settings again, however the dialog closed.
    connect(frmBatchCalc_, &QDialog::finished, this, [this] {
        if (SetupSmtp)
            SetupSmtp();
    });

    // Centred on the screen, fixed size.
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The timer starts last, once the program has started and the options dialog exists.
    Timer1->start();
}

// Unregisters the progress view that buildWidgets set to this window.
TBatchMain::~TBatchMain() { setImportProgressView(nullptr); }

void TBatchMain::buildWidgets()
{
    auto* client = new QWidget(this);
    client->setObjectName("client");
    client->setMinimumSize(282, 82);
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(3);

    lblTime = new QLabel("Time:", client);
    lblTime->setObjectName("lblTime");
    edTime = new QLineEdit(client);
    edTime->setObjectName("edTime");
    edTime->setEnabled(false);
    StatLabel = new QLabel("Status: Idle", client);
    StatLabel->setObjectName("StatLabel");
    lblResult = new QLabel(client);
    lblResult->setObjectName("lblResult");
    ProgressBar = new QProgressBar(client);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMaximumHeight(12);

    grid->addWidget(lblTime, 0, 0);
    grid->addWidget(edTime, 0, 1);
    grid->addWidget(StatLabel, 1, 0, 1, 2);
    grid->addWidget(lblResult, 2, 0, 1, 2);
    grid->addWidget(ProgressBar, 3, 0, 1, 2);
    setCentralWidget(client);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Each half-second tick updates the clock field and advances the minute cycle.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TBatchMain::Timer1Timer);

    TaskIcon1 = new TTaskIcon(this);
    TaskIcon1->setObjectName("TaskIcon1");
    TaskIcon1->setIcon(batchIcon());
    setImportProgressView(this);
}

void TBatchMain::buildMenus()
{
    Fajl = menuBar()->addMenu("File");
    Fajl->setObjectName("Fajl");
    mnuKismret1 = Fajl->addAction("Minimize", this, &TBatchMain::mnuKismret1Click);
    mnuKismret1->setObjectName("mnuKismret1");
    QFont bold = mnuKismret1->font();
    bold.setBold(true);
    mnuKismret1->setFont(bold);
    mnuClosable = Fajl->addAction("Closable", this, &TBatchMain::mnuCanCloseClick);
    mnuClosable->setObjectName("mnuClosable");
    mnuClosable->setCheckable(true);
    mnuOptions = Fajl->addAction("Options...", this, &TBatchMain::mnuAutoCalcClick);
    mnuOptions->setObjectName("mnuOptions");
    mnuExit = Fajl->addAction("Exit", this, &TBatchMain::mnuExitClick);
    mnuExit->setObjectName("mnuExit");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    mnuMegnyit1 = PopupMenu1->addAction("Open", this, &TBatchMain::mnuMegnyit1Click);
    mnuMegnyit1->setObjectName("mnuMegnyit1");
    mnuMegnyit1->setFont(bold);
    PopupMenu1->setDefaultAction(mnuMegnyit1);
    mnuCanClose = PopupMenu1->addAction("Closable", this, &TBatchMain::mnuCanCloseClick);
    mnuCanClose->setObjectName("mnuCanClose");
    mnuCanClose->setCheckable(true);
    mnuAutoCalc = PopupMenu1->addAction("Options...", this, &TBatchMain::mnuAutoCalcClick);
    mnuAutoCalc->setObjectName("mnuAutoCalc");
    PopupMenu1->addSeparator();
    mnuKilps1 = PopupMenu1->addAction("Exit", this, &TBatchMain::mnuExitClick);
    mnuKilps1->setObjectName("mnuKilps1");
    TaskIcon1->setPopupMenu(PopupMenu1);
    connect(TaskIcon1, &TTaskIcon::OnDblClick, this, &TBatchMain::mnuMegnyit1Click);

    // The window shows at start: the tray's "Open" and "Exit" only while it is hidden.
    mnuMegnyit1->setVisible(false);
    mnuKilps1->setVisible(false);
    updateExitItems();
}

void TBatchMain::updateExitItems()
{
    // Before program_ exists, both Exit items are disabled.
    const bool enabled = program_ ? program_->closeRules().exitEnabled() : false;
    mnuExit->setEnabled(enabled);
    mnuKilps1->setEnabled(enabled);
}

void TBatchMain::updateTrayFallback()
{
    // Without a tray icon its popup menu cannot be reached, so Closable and Options... appear in
    // the File menu instead.
    const bool noTray = !TaskIcon1->shown();
    mnuClosable->setVisible(noTray);
    mnuOptions->setVisible(noTray);
}

void TBatchMain::setStatus(const std::string& text) { StatLabel->setText(qs(text)); }

void TBatchMain::setTrayHint(const std::string& text) { TaskIcon1->setHint(qs(text)); }

void TBatchMain::setAppTitle(const std::string& text) { QGuiApplication::setApplicationDisplayName(qs(text)); }

void TBatchMain::showResult(const std::string& text) { lblResult->setText(qs(text)); }

void TBatchMain::resetLook()
{
    setPalette(QPalette());
    ProgressBar->setValue(0);
}

// A red window background while work is under way; resetLook brings back the default palette and
// empties the progress bar.
void TBatchMain::setWorkingLook()
{
    QPalette red = palette();
    red.setColor(QPalette::Window, Qt::red);
    setPalette(red);
}

void TBatchMain::mnuKismret1Click() { hideToTray(); }

void TBatchMain::hideToTray()
{
    // Without a tray to bring it back from, the window goes to the task bar instead.
    if (!TaskIcon1->shown()) {
        showMinimized();
        return;
    }
    hide();
    // The close rules are told of each hide and show, and the tray's Open and Exit items follow
    // the same state.
    program_->closeRules().windowHidden();
    mnuMegnyit1->setVisible(true);
    mnuKilps1->setVisible(true);
}

void TBatchMain::mnuMegnyit1Click()
{
    showNormal();
    raise();
    activateWindow();
    program_->closeRules().windowShown();
    mnuMegnyit1->setVisible(false);
    mnuKilps1->setVisible(false);
}

void TBatchMain::mnuCanCloseClick()
{
    program_->closeRules().toggleClosable();
    mnuCanClose->setChecked(program_->closeRules().closable());
    mnuClosable->setChecked(program_->closeRules().closable());
    updateExitItems();
}

void TBatchMain::mnuAutoCalcClick()
{
    // Shown without a nested event loop, so that the minute cycle never waits for it.
    frmBatchCalc_->open();
}

void TBatchMain::mnuExitClick()
{
    if (!program_->closeRules().exitEnabled())
        return;
    // A Close result goes through close(), so closeEvent's rules still apply; otherwise a warning
    // asks, and only Ok quits the application.
    if (CloseRules::exitChosen(program_->cycle().busy()) == CloseRules::ExitAction::Close) {
        close();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), qs(kExitWhileBusy),
                                QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName("ExitWhileBusy");
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [](int result) {
        if (result == QMessageBox::Ok)
            QCoreApplication::quit();
    });
    box->open();
}

void TBatchMain::Timer1Timer()
{
    MinuteCycle& cycle = program_->cycle();
    if (cycle.busy())
        ProgressBar->setValue(ProgressBar->value() >= 99 ? 0 : ProgressBar->value() + 1);
    const DateTime now = Clock::now();
    edTime->setText(qs(DateTimeToStr(now)));
    if (cycle.tick(now) == MinuteCycle::TickResult::Close) {
        program_->closeRules().enableExit();
        updateExitItems();
        // Queued, so the window closes after this timer slot returns; exit is enabled and the Exit
        // items refreshed first.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TBatchMain::closeEvent(QCloseEvent* event)
{
    const MinuteCycle& cycle = program_->cycle();
    // When the rules refuse, given the cycle's SMTP connected and sending flags, the close is
    // ignored and the window goes to the tray, or to the task bar when there is no tray.
    if (!program_->closeRules().mayClose(cycle.smtpConnected, cycle.smtpSending)) {
        event->ignore();
        hideToTray();
        return;
    }
    event->accept();
    // The timer stops before the program is told it is closing, so no tick reaches a closing
    // program.
    Timer1->stop();
    program_->closing();
    QCoreApplication::quit();
}

void TBatchMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    updateTrayFallback();
    // Mail setup runs on the first show only; later shows skip it.
    if (!smtpSetUp_) {
        smtpSetUp_ = true;
        if (SetupSmtp)
            SetupSmtp();
    }
}

}  // namespace klv::batch
