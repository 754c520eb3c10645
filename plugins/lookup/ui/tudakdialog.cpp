/*
 * Builds the progress dialog around a DirectoryLookup it owns and wires the look-up's signals to
 * its labels, progress bar, wait cursor and messages. The look-up starts once, from the first
 * show, through a zero-delay timer, so that exec()'s event loop is already running. "Mégsem" and
 * escape only call cancel(), and the look-up's finished signal closes the dialog: accept on ok,
 * the base reject otherwise.
 */
#include "plugins/lookup/ui/tudakdialog.h"

#include "platform/notify/notifier.h"
#include "plugins/lookup/core/directorylookup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace klv::lookup {

TfrmTudak::TfrmTudak(const std::string& folder, const std::string& areaCode, std::vector<std::string> numbers,
                     QWidget* parent)
    : QDialog(parent), lookup_(new DirectoryLookup(folder, areaCode, std::move(numbers), this))
{
    // The object names let callers and tests find the dialog and its widgets.
    setObjectName("frmTudak");
    setWindowTitle("Keresés a neten");
    setModal(true);
    lblSzam = new QLabel("Szám", this);
    lblSzam->setObjectName("lblSzam");
    lblNev = new QLabel("Név", this);
    lblNev->setObjectName("lblNev");
    pbMatav = new QProgressBar(this);
    pbMatav->setObjectName("pbMatav");
    pbMatav->setRange(0, 100);
    btnCancel = new QPushButton("Mégsem", this);
    btnCancel->setObjectName("btnCancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSzam);
    layout->addWidget(lblNev);
    layout->addWidget(pbMatav);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(btnCancel, &QPushButton::clicked, this, &TfrmTudak::reject);
    connect(lookup_, &DirectoryLookup::numberShown, lblSzam, &QLabel::setText);
    connect(lookup_, &DirectoryLookup::nameShown, lblNev, &QLabel::setText);
    connect(lookup_, &DirectoryLookup::progressed, pbMatav, &QProgressBar::setValue);
    connect(lookup_, &DirectoryLookup::busyChanged, this, [this](bool busy) {
        // hourglass_ tracks whether the override cursor is pushed, so a repeated busy signal adds
        // no second push and each push gets exactly one restore.
        if (busy == hourglass_)
            return;
        hourglass_ = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(lookup_, &DirectoryLookup::settingsMissing, this,
            [](const QString& path) { showError("File does not exists: " + path.toStdString()); });
    connect(lookup_, &DirectoryLookup::failed, this, [](const QString& message) { showError(message.toStdString()); });
    connect(lookup_, &DirectoryLookup::aborted, this, [] { showMessage("Http Abort"); });
    connect(lookup_, &DirectoryLookup::finished, this, [this](bool ok) {
        if (ok)
            accept();
        else
            QDialog::reject();
    });
}

const std::vector<std::string>& TfrmTudak::names() const { return lookup_->names(); }

void TfrmTudak::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (started_)
        return;
    started_ = true;
    // With lookup_ as context, the queued start is dropped if the look-up is destroyed before it
    // runs.
    QTimer::singleShot(0, lookup_, [this] { lookup_->start(); });
}

TfrmTudak::~TfrmTudak()
{
    // Pops a wait cursor still pushed when the dialog is destroyed while the look-up is busy.
    if (hourglass_)
        QApplication::restoreOverrideCursor();
}

void TfrmTudak::reject()
{
    // "Mégsem" and the escape key abort the request in progress; the abort ends the dialog.
    lookup_->cancel();
}

}  // namespace klv::lookup
