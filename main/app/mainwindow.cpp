// TMainForm: creation, layout, settings, language, timer and window events.
#include "main/app/mainwindow.h"

#include "platform/rules/tablerules.h"

#include "common/displaytext.h"
#include "main/app/mainwindowwords.h"
#include "main/core/pricing/progresslines.h"
#include "main/core/settings/version.h"
#include "main/core/tables/tablechecks.h"
#include "platform/fs/paths.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/words/language.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace klv {

// Members are initialised in declaration order, so settings_ exists before tableTransfer_ is given
// a reference to it.
TMainForm::TMainForm(TableChecks& checks, Pricing& pricing, QWidget* parent)
    : QMainWindow(parent), checks_(checks), pricing_(pricing), tableTransfer_(settings_, this)
{
    // What this window's checks name is told by it; what the process named before is not its own.
    rowsNamedTold_ = rowsBreakingRulesNoted();
    setObjectName("MainForm");
    setWindowTitle(kAppTitle);
    // The widgets are built before FormCreate because it reads and sets the menu actions, KpCombo,
    // chkTrack, spDays and calcMemo.
    buildMenu();
    buildToolBar();
    buildCentre();
    buildStatusBar();
    connectCommands();
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(1000);
    // Each tick runs through guarded, so an exception from drawing the graph or updating the
    // currency shows a message box instead of escaping into the event loop. This line only sets
    // the interval and connection; it does not start the timer.
    connect(timer_, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildCentre()
{
    centre_ = new QSplitter(Qt::Horizontal, this);
    centre_->setObjectName("pnlMain");
    centre_->setChildrenCollapsible(false);
    centre_->addWidget(buildGraph());
    calcMemo = new QPlainTextEdit(centre_);
    calcMemo->setObjectName("calcMemo");
    calcMemo->setReadOnly(true);
    calcMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    calcMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    calcMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-width font keeps the pricing lines aligned under the column header.
    calcMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The columns of the pricing lines that will follow.
    calcMemo->setPlainText(QString::fromUtf8(progressHeader(settings_.LanguageIndex)));
    centre_->addWidget(calcMemo);
    // Equal stretch factors split extra width evenly between the graph and the memo.
    centre_->setStretchFactor(0, 1);
    centre_->setStretchFactor(1, 1);
    auto* frame = new QWidget(this);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->addWidget(centre_);
    setCentralWidget(frame);
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    // A width of 0 marks the last panel, which gets stretch 1 and takes the remaining width of the
    // bar.
    const int widths[3] = {110, 180, 0};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(bar);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panels_[i]->setContentsMargins(6, 0, 6, 0);
        if (widths[i] > 0) {
            panels_[i]->setMinimumWidth(widths[i]);
            bar->addWidget(panels_[i]);
        } else {
            bar->addWidget(panels_[i], 1);
        }
    }
}

// Any index outside 0 to 2 returns nullptr instead of reading past panels_.
QLabel* TMainForm::statusPanel(int index) const { return index >= 0 && index < 3 ? panels_[index] : nullptr; }

int TMainForm::toolButtonHeight() const
{
    int height = 0;
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>())
        height = std::max(height, b->sizeHint().height());
    // 56 is used when the tool bar has no buttons or every size hint has zero height.
    return height > 0 ? height : 56;
}

void TMainForm::FormCreate()
{
    // The outside import library is optional: its menu item is offered only where it exists.
    {
        // The library object exists only inside this block and is used just to test whether the
        // library loads. PluginHandle is set whether or not loading succeeds.
        PluginLibrary zark("impZARK");
        PluginHandle = "impZARK";
        if (!zark.isLoaded())
            action("mnuImpZARK")->setEnabled(false);
    }
    setCurrencyString(" Ft");
    settings_.BackgroundCalc = true;
    ReporterCount = 0;
    KpCombo->clear();

    settings_.ExeDir = paths::programFolder();
    HelpFileName = paths::joinPath(settings_.ExeDir, "help/index.html");
    restoreEnabled(action("mnuHelpCnt"));  // offered where the help pages are installed

    const std::string iniPath = paths::joinPath(settings_.ExeDir, kIniFileName);
    // If the main section cannot be ensured, the error is shown and start-up goes on with whatever
    // readMainSettings can read.
    try {
        ensureMainSection(iniPath);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // When there is no primary screen, a 1024x768 area stands in for both the default height and
    // the placement.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // A first start gives the traffic graph room: half the screen, at least the tool bar's rows.
    readMainSettings(IniFile(iniPath), settings_,
                     std::max(defaultMainFormHeight(toolButtonHeight()), screen.height() / 2));
    session_ = std::make_unique<UserSession>(settings_.SharedDataPath);
    chkTrack->setChecked(settings_.CallTrack);
    spDays->setValue(settings_.GraphDays);
    setUiLanguage(settings_.LanguageIndex);
    SetLangMain();

    // Placement: the full width of the screen, at the top, no taller than the screen.
    setGeometry(screen.left() + 1, screen.top() + 1, screen.width() - 2,
                std::clamp(settings_.MFormHeight, 120, std::max(screen.height() - 2, 120)));

    // The site data path starts out as the shared data folder.
    settings_.SiteDataPath = settings_.SharedDataPath;
    // A new installation has no data folder yet; the tables below need one to live in.
    if (const FsResult made = paths::ensureFolder(settings_.SharedDataPath); !made)
        showError(made.error);
    // Each check is guarded on its own, so a failing one does not stop the rest. Each call passes
    // no texts, flag or number.
    for (const char* check : {"CHKDB_LOGDB", "CHKDB_PPPDSCR", "CHKDB_SZLADEF"})
        guarded([&] { checks_.run(TableCheckCall{check, settings_.SharedDataPath, {}, {}, {}}); });
}

const WordTable& TMainForm::words() const { return mainWords(); }

std::string TMainForm::msg(std::string_view key) const { return mainWords().text(key, settings_.LanguageIndex); }

void TMainForm::SetLangMain()
{
    mainWords().apply(this, settings_.LanguageIndex);
    // A memo that holds only its column header takes the header of the language.
    if (calcMemo->blockCount() == 1)
        calcMemo->setPlainText(QString::fromUtf8(progressHeader(settings_.LanguageIndex)));
}

void TMainForm::SaveMainSettings()
{
    // The current height is stored before writing, so the next start restores it.
    settings_.MFormHeight = height();
    try {
        IniFile ini(paths::joinPath(settings_.ExeDir, kIniFileName));
        // A failed write is only reported; closeEvent still accepts and the window closes.
        writeMainSettings(ini, settings_, currencyString());
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TMainForm::Timer1Timer()
{
    // The currency text is synced on every tick, so a settings change shows within about a second.
    if (currencyString() != settings_.CurrencyText)
        setCurrencyString(settings_.CurrencyText);
    // GraphCountdown starts at 1, so the first draw comes on the second tick. After that, the
    // value 240 counts down once per tick, giving a redraw every 241 ticks, or 241 seconds at the
    // 1000 ms interval.
    if (GraphCountdown == 0) {
        DrawGraph();
        GraphCountdown = 240;
    } else {
        --GraphCountdown;
    }
}

void TMainForm::CalcProgressLine(const std::string& line)
{
    // When progressMemoRestarts says so for the current line count, the memo is emptied and starts
    // again from the language's column header.
    if (progressMemoRestarts(calcMemo->blockCount())) {
        calcMemo->clear();
        calcMemo->appendPlainText(QString::fromUtf8(progressHeader(settings_.LanguageIndex)));
    }
    calcMemo->appendPlainText(QString::fromStdString(line));
}

void TMainForm::Writelog(std::string_view text) { session_->Writelog(text); }

void TMainForm::guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        // A command that set a wait cursor and then threw would leave it set, so one override
        // level is removed before the message appears.
        QApplication::restoreOverrideCursor();
        showError(e.what());
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // FormActivate runs on every activation of this window, not only the first.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Where the window system never activates the window, the first activation runs anyway.
    if (FirstActivation)
        QTimer::singleShot(0, this, [this] {
            if (FirstActivation)
                FormActivate();
        });
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The settings are saved on every close, and the close is always accepted.
    SaveMainSettings();
    event->accept();
}

}  // namespace klv
