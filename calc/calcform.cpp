/*
 * Builds a small Qt dialog that reports progress for two phases of work: a pricing run and a file
 * import. The constructor creates and lays out every widget, applies language-dependent texts and
 * centres the window on the primary screen. startPricing relabels the form for pricing, and
 * setPricingPosition and setTimes then update it. startImport relabels it for import, and
 * setImportCounts and setImportPosition then update it. The two checkboxes are read back live, and
 * the cancel button forwards to requestCancel.
 */
#include "calc/calcform.h"

#include "calc/calcwords.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace klv::calc {

namespace {

// Constructs a widget from the forwarded arguments and gives it the Latin-1 object name passed.
template <class W, class... Args>
W* named(const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Bars start on a 0–100 percent scale at zero; setImportPosition later rescales the file bar.
QProgressBar* progressBar(const char* name)
{
    auto* bar = named<QProgressBar>(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

}  // namespace

// False when only a QCoreApplication exists (for example, a console run) or when called from a
// thread other than the application's GUI thread.
bool isGuiHost()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar with no close, minimize or
// maximize buttons, so the run can be stopped only through the cancel button.
TCalcForm::TCalcForm(bool monitor, bool killDup, bool showCancel, int language, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      CalcProgress(monitor, killDup),
      language_(language)
{
    setObjectName(QStringLiteral("CalcForm"));
    lblRecCnt = named<QLabel>("lblRecCnt");
    lblRec = named<QLabel>("lblRec");
    PBarFelf = progressBar("PBarFelf");
    PBar = progressBar("PBar");
    lblEsTime = named<QLabel>("lblEsTime");
    lblEst = named<QLabel>("lblEst");
    lblPasTime = named<QLabel>("lblPasTime");
    lblPast = named<QLabel>("lblPast");
    chkMonitor = named<QCheckBox>("chkMonitor");
    chkKillDup = named<QCheckBox>("chkKillDup");
    btnCancel = named<QPushButton>("btnCancel");

    auto* grid = new QGridLayout;
    grid->addWidget(lblRecCnt, 0, 0);
    grid->addWidget(lblRec, 0, 1);
    grid->addWidget(lblEsTime, 1, 0);
    grid->addWidget(lblEst, 1, 1);
    grid->addWidget(lblPasTime, 2, 0);
    grid->addWidget(lblPast, 2, 1);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(PBarFelf);
    box->addWidget(PBar);
    box->addWidget(chkMonitor);
    box->addWidget(chkKillDup);
    box->addWidget(btnCancel, 0, Qt::AlignHCenter);

    // Runs before the checkbox and visibility settings so those constructor arguments take effect
    // after the texts are applied.
    calcWords().apply(this, language_);
    chkMonitor->setChecked(monitor);
    chkKillDup->setChecked(killDup);
    btnCancel->setVisible(showCancel);
    connect(btnCancel, &QPushButton::clicked, this, &TCalcForm::btnCancelClick);

    // Sizes the window first so that rect() gives its final size when centring.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TCalcForm::btnCancelClick() { requestCancel(); }

void TCalcForm::startPricing(int64_t rowCount)
{
    const WordTable& words = calcWords();
    setWindowTitle(words.qtext("@FormCapt", language_));
    lblEsTime->setText(words.qtext("@lblEstCapc", language_));
    lblPasTime->setText(words.qtext("@lblPastCapc", language_));
    lblRecCnt->setText(words.qtext("@lblRecCapc", language_));
    lblRec->setText(QString::number(rowCount));
}

void TCalcForm::setPricingPosition(int percent) { PBar->setValue(percent); }

void TCalcForm::setTimes(const std::string& estimated, const std::string& elapsed)
{
    lblEst->setText(QString::fromStdString(estimated));
    lblPast->setText(QString::fromStdString(elapsed));
}

// Import reuses lblEst and lblPast to show its two counts, so they are reset to zero and the
// record-count row is blanked.
void TCalcForm::startImport()
{
    const WordTable& words = calcWords();
    lblEsTime->setText(words.qtext("@lblEstCapf", language_));
    lblPasTime->setText(words.qtext("@lblPastCapf", language_));
    lblRecCnt->clear();
    lblRec->clear();
    lblEst->setText(QStringLiteral("0"));
    lblPast->setText(QStringLiteral("0"));
}

void TCalcForm::setImportCounts(int64_t outgoing, int64_t incoming)
{
    lblEst->setText(QString::number(outgoing));
    lblPast->setText(QString::number(incoming));
}

void TCalcForm::setImportPosition(int64_t position, int64_t maximum)
{
    // The bar counts in int; a large file is shown in proportion.
    const int64_t max = std::max<int64_t>(maximum, 1);
    // Example: a maximum of 5,000,000 and a position of 2,500,000 give a range of 1,000,000 and a
    // value of 500,000. A maximum of 0 is treated as 1.
    const int scaledMax = static_cast<int>(std::min<int64_t>(max, 1000000));
    PBarFelf->setRange(0, scaledMax);
    PBarFelf->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, max) * scaledMax / max));
}

void TCalcForm::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

// Reads the checkbox at call time, so the user can change the option while the run is in progress.
bool TCalcForm::monitorOn() const { return chkMonitor->isChecked(); }

bool TCalcForm::killDupOn() const { return chkKillDup->isChecked(); }

}  // namespace klv::calc
