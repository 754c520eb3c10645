/*
 * A modal dialog, subclassed per bill format, that runs one import when it is first shown and then
 * reports on it. showEvent defers FormActivate to the event loop. FormActivate asks for a file
 * through chooseFile, lets the subclass's prepare ask for anything more, runs importBill against
 * the site database and builds the report from result_. While the import runs, it calls back
 * through the BillImportEvents methods for the file name, progress, current line and stop
 * questions. The cancel button sets stop_, which stopRequested passes back to the importer; once
 * done_ is set, the same button closes the window.
 */
#include "main/ui/mobile/billimportwindow.h"

#include "common/pathtext.h"
#include "main/core/settings/mainsettings.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

// CustomizeWindowHint with only WindowTitleHint leaves a title bar without a close button, so
// btnCancel is the button for leaving the window.
BillImportWindow::BillImportWindow(MainSettings& settings, const char* objectName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), s_(settings)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Elektronikus híváslista importálása"));
    setModal(true);
    auto named = [this]<class W>(W* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    lblFile = named(new QLabel(this), "lblFile");
    ProgressBar = named(new QProgressBar(this), "ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    lblDevice = named(new QLabel(this), "lblDevice");
    lblDate = named(new QLabel(this), "lblDate");
    btnCancel = named(new QPushButton(QStringLiteral("Megszakítás"), this), "btnCancel");
    lblResult = named(new QLabel(this), "lblResult");
    lblResult->setWordWrap(true);
    lblResult->hide();
    lbResult = named(new QListWidget(this), "lbResult");
    lbResult->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(ProgressBar);
    layout->addWidget(lblDevice);
    layout->addWidget(lblDate);
    layout->addWidget(lblResult);
    layout->addWidget(lbResult, 1);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    setMinimumWidth(420);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    chooseFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, {}, folder, QStringLiteral("Text (*.txt);;Minden file (*)"));
    };
}

void BillImportWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // activated_ makes the import run only once, even if the window is shown again later.
    if (activated_)
        return;
    activated_ = true;
    // After the activation has finished, as the window then closes itself.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

QString BillImportWindow::startFolder() const { return qs(CutAtBinFolder(s_.ExeDir)); }

void BillImportWindow::FormActivate()
{
    const QString chosen = chooseFile ? chooseFile(startFolder()) : QString();
    // The window closes with nothing imported if no file was chosen, if the path is not a regular
    // file, or if prepare declines. In each case result_ stays as it was.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile() || !prepare()) {
        reject();
        return;
    }
    std::string error;
    {
        // The busy cursor's scope ends before the error box, so the message is shown with the
        // normal cursor.
        BusyCursor busy;
        try {
            Database site(s_.SiteDataPath);
            result_ = importBill(chosen.toStdString(), site);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // The report follows even after an error and is built from whatever result_ then holds,
    // including a result delivered through ended.
    if (!error.empty())
        showError(error);
    showReport();
}

void BillImportWindow::showReport()
{
    done_ = true;
    const std::vector<std::string> report = mobile::billImportReport(result_);
    // The first text is the summary and goes in the wrapping label; any further texts go one per
    // row into the list.
    lblResult->setText(qs(report.front()));
    lblResult->show();
    for (size_t i = 1; i < report.size(); ++i)
        lbResult->addItem(qs(report[i]));
    // The list shows only when there are texts beyond the summary. The window then widens to the
    // widest row plus 60: a 500 pixel row in a 420 wide window gives 560. The width is capped at
    // 900 and never drops below the current width.
    lbResult->setVisible(lbResult->count() > 0);
    btnCancel->setText(QStringLiteral("Bezárás"));
    btnCancel->setFocus();
    // Wide enough for the reasons, within reach of a small screen.
    if (lbResult->count() > 0)
        resize(std::clamp(lbResult->sizeHintForColumn(0) + 60, width(), 900), std::max(height(), 360));
    // Tall enough for the counts and why nothing was filed, wrapped to the window's width.
    layout()->activate();
    // The layout was activated first, so heightForWidth reflects the current width; the window
    // only grows here.
    if (hasHeightForWidth())
        resize(width(), std::max(height(), heightForWidth(width())));
}

void BillImportWindow::btnCancelClick()
{
    // After the report the button reads "Bezárás" and closes the window with accept.
    if (done_) {
        accept();
        return;
    }
    // Only the wish is recorded, and No is the preset answer. The import sees the wish at its next
    // stopRequested call.
    if (askYesNo("Valóban megszakítja?", false, "Importálás"))
        stop_ = true;
}

// FormActivate overwrites result_ with importBill's return value once the import returns.
void BillImportWindow::ended(const mobile::BillImportResult& result) { result_ = result; }

void BillImportWindow::fileName(const std::string& name) { lblFile->setText(qs(name)); }

void BillImportWindow::progress(int percent) { ProgressBar->setValue(percent); }

void BillImportWindow::lineRead(const std::string& device, const std::string& dateText)
{
    // Each label is set only when its text differs, so repeated lines for the same device and date
    // cause no repaint.
    if (lblDevice->text() != qs(device))
        lblDevice->setText(qs(device));
    if (lblDate->text() != qs(dateText))
        lblDate->setText(qs(dateText));
}

bool BillImportWindow::stopAfterDuplicates()
{
    // Yes stops the import; No is the default button.
    return notify("Túl sok egyezés. (Ez az állomány valószínűleg már be lett importálva)\nMegszakítja?",
                  MsgType::Warning, MsgButton::Yes | MsgButton::No, MsgButton::No, "Figyelmeztetés!")
        == MsgButton::Yes;
}

bool BillImportWindow::stopRequested()
{
    // Processing events here lets a click on btnCancel reach btnCancelClick while the import holds
    // the thread. The returned stop_ therefore includes a click made since the previous call.
    QCoreApplication::processEvents();
    return stop_;
}

}  // namespace klv
