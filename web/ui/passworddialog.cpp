/*
 * Asks for a new password twice in a modal dialog. Ok closes the dialog with accept only when both
 * entries are equal; otherwise it shows an error and returns focus to the first entry. After an
 * accepted exec, password() gives the first entry's text.
 */
#include "web/ui/passworddialog.h"

#include "platform/notify/notifier.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv::web {

TfrmPass::TfrmPass(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmPass");
    setWindowTitle(QString::fromUtf8("Jelszó"));
    edPass = new QLineEdit(this);
    edPass->setObjectName("edPass");
    edPass->setEchoMode(QLineEdit::Password);
    edConfirm = new QLineEdit(this);
    edConfirm->setObjectName("edConfirm");
    edConfirm->setEchoMode(QLineEdit::Password);
    btnOk = new QPushButton(QString::fromUtf8("&Ok"), this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QString::fromUtf8("&Mégsem"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Jelszó:"), edPass);
    form->addRow(QString::fromUtf8("Megerősítés:"), edConfirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// The text is converted to UTF-8 by toStdString.
std::string TfrmPass::password() const { return edPass->text().toStdString(); }

void TfrmPass::btnOkClick()
{
    // The comparison is exact, so two empty entries are also accepted.
    if (edPass->text() != edConfirm->text()) {
        showError("Hiba ! A két érték eltér egymástól. Ismételje meg a beadást.");
        edPass->setFocus();
        return;
    }
    accept();
}

}  // namespace klv::web
