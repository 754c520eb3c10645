/*
 * Shows the server's settings in editable fields and hands them back as a WebSettings value. The
 * constructor fills each field from the given settings and keeps a full copy in base_. settings()
 * starts from that copy and overwrites only the values the form shows, so every other member of
 * WebSettings comes back unchanged. Text fields are trimmed on the way out, and the three folder
 * fields also pass through folderSetting.
 */
#include "web/ui/systemdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klv::web {

namespace {

// Makes a named line edit that holds text and is at least 320 pixels wide; the parent widget owns
// it.
QLineEdit* edit(QWidget* parent, const char* name, const std::string& text)
{
    auto* e = new QLineEdit(QString::fromStdString(text), parent);
    e->setObjectName(name);
    e->setMinimumWidth(320);
    return e;
}

// The edit's text with leading and trailing whitespace removed, as a UTF-8 std::string.
std::string trimmed(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

TfrmSystem::TfrmSystem(const WebSettings& settings, QWidget* parent) : QDialog(parent), base_(settings)
{
    setObjectName("frmSystem");
    setWindowTitle(QString::fromUtf8("Rendszer beállítások"));
    edDocDir = edit(this, "edDocDir", settings.DocDir);
    edAddr = edit(this, "edAddr", settings.ServIP);
    edPort = edit(this, "edPort", settings.Port);
    edDefDocLogin = edit(this, "edDefDocLogin", settings.DefaultDocLogin);
    edTemplateDir = edit(this, "edTemplateDir", settings.TemplateDir);
    edDataPath = edit(this, "edDataPath", settings.DataPath);
    edTimeout = new QSpinBox(this);
    edTimeout->setObjectName("edTimeout");
    // The spin box holds whole minutes from 1 to 59, and QSpinBox::setValue clamps anything
    // outside that range, so settings() never returns a time-out outside it.
    edTimeout->setRange(1, 59);
    edTimeout->setValue(clampTimeOut(settings.TimeOut));
    chkWriteLogFile = new QCheckBox(QString::fromUtf8("Naplózás"), this);
    chkWriteLogFile->setObjectName("chkWriteLogFile");
    chkWriteLogFile->setChecked(settings.LogToFile);
    chkDisplayHeader = new QCheckBox(QString::fromUtf8("HTTP fejlécek is"), this);
    chkDisplayHeader->setObjectName("chkDisplayHeader");
    chkDisplayHeader->setChecked(settings.DisplayHeader);

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8("Doc mappa:"), edDocDir);
    form->addRow(QString::fromUtf8("Host IP:"), edAddr);
    form->addRow(QString::fromUtf8("Port:"), edPort);
    form->addRow(QString::fromUtf8("Kezdő beléptető:"), edDefDocLogin);
    form->addRow(QString::fromUtf8("Template mappa:"), edTemplateDir);
    form->addRow(QString::fromUtf8("Adatbázis:"), edDataPath);
    auto* timeout = new QHBoxLayout;
    timeout->addWidget(edTimeout);
    timeout->addWidget(new QLabel(QString::fromUtf8("Perc"), this));
    timeout->addStretch(1);
    form->addRow(QString::fromUtf8("Időtúllépés:"), timeout);
    form->addRow(QString(), chkWriteLogFile);
    form->addRow(QString(), chkDisplayHeader);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Added with AcceptRole, so a click emits accepted and the dialog closes through accept;
    // Cancel emits rejected instead.
    btnOk = buttons->addButton(QString::fromUtf8("&Ok"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

WebSettings TfrmSystem::settings() const
{
    // Starting from base_ keeps the members the form does not show. The edits are read only here,
    // so they count only when the caller asks for them after exec.
    WebSettings s = base_;
    s.DocDir = folderSetting(trimmed(edDocDir));
    s.ServIP = trimmed(edAddr);
    s.Port = trimmed(edPort);
    s.DefaultDocLogin = trimmed(edDefDocLogin);
    s.TemplateDir = folderSetting(trimmed(edTemplateDir));
    s.DataPath = folderSetting(trimmed(edDataPath));
    s.TimeOut = edTimeout->value();
    s.LogToFile = chkWriteLogFile->isChecked();
    s.DisplayHeader = chkDisplayHeader->isChecked();
    return s;
}

}  // namespace klv::web
