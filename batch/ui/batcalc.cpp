/*
 * Builds the "Opciók" dialog in code as five pages behind a row of flat, checkable selector
 * buttons, and binds each field to the program's BatchOptions. The constructor builds the pages,
 * fills the controls with loadControls and only then connects their change signals, so the first
 * fill writes nothing back. From then on each edit, tick or radio choice writes its option at once
 * and reruns applyEnabling. btnOkClick checks the time and the port, then writes the options file
 * and the autostart entry. The message and file boxes open without a nested event loop and delete
 * themselves when closed.
 */
#include "batch/ui/batcalc.h"

#include "batch/core/autostartvalue.h"
#include "batch/core/batchprogram.h"
#include "batch/core/batchtexts.h"
#include "batch/core/eventloglines.h"
#include "batch/core/importschedule.h"
#include "platform/text/qtext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace klv::batch {

namespace {

// The edit's text as a std::string, the form the checks in btnOkClick take it in.
std::string text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Sets the object name and hands back the same pointer with its own type, so a widget can be made,
// named and stored in one expression; showPage finds the selector buttons by these names with
// findChild.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A named line edit; a maxLength of zero or less leaves Qt's own limit in place, as for every
// field here except TimeEdit (8), edAzon and edPass.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

}  // namespace

TfrmBatchCalc::TfrmBatchCalc(BatchProgram& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName("frmBatchCalc");
    setWindowTitle("Opciók");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* selectors = new QHBoxLayout;
    pages = named(new QStackedWidget(this), "pages");
    // The group is exclusive by Qt's default, so checking one selector unchecks the rest; each
    // selector's id is its page's index in the stack, which the idClicked connection below relies
    // on.
    auto* selectorGroup = new QButtonGroup(this);
    const char* titles[] = {"Ren&dszer", "&Felügyelet", "&Riasztások", "SMTP &beállítások", "&Napló"};
    const char* names[] = {"tsSystem", "tsAdmin", "tsAlarm", "tsSmtp", "tsLog"};
    for (int i = 0; i < 5; ++i) {
        auto* page = named(new QWidget(pages), names[i]);
        pages->addWidget(page);
        // Selector names are "sb" plus the page name, e.g. "sbtsSmtp"; showPage rebuilds the name
        // the same way to find the selector.
        auto* selector = named(new QPushButton(titles[i], this), (std::string("sb") + names[i]).c_str());
        selector->setFlat(true);
        selector->setCheckable(true);
        selectorGroup->addButton(selector, i);
        selectors->addWidget(selector);
        if (i == 0)
            selector->setChecked(true);
    }
    connect(selectorGroup, &QButtonGroup::idClicked, pages, &QStackedWidget::setCurrentIndex);
    selectors->addStretch();
    layout->addLayout(selectors);
    layout->addWidget(pages, 1);
    buildSystemPage(pages->widget(0));
    buildAdminPage(pages->widget(1));
    buildAlarmPage(pages->widget(2));
    buildSmtpPage(pages->widget(3));
    buildLogPage(pages->widget(4));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnOk = named(new QPushButton("&Ok", this), "btnOk");
    btnOk->setDefault(true);
    bottom->addWidget(btnOk);
    layout->addLayout(bottom);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBatchCalc::btnOkClick);

    // Page 0 is shown to match the selector checked in the loop.
    pages->setCurrentIndex(0);
    // The controls are filled before connectControls runs, so no handler writes into the options
    // here; chkAuto comes from the autostart entry itself, not from the options, and is bound to
    // nothing until Ok.
    loadControls();
    chkAuto->setChecked(autostartEnabled());
    connectControls();
}

BatchOptions& TfrmBatchCalc::options() { return program_.options(); }

void TfrmBatchCalc::buildSystemPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    CalcModGroup = named(new QGroupBox("&Auto árazás", page), "CalcModGroup");
    auto* modes = new QVBoxLayout(CalcModGroup);
    // Button ids 0–2 are taken as ImportMode values: loadControls checks button(repetition) and
    // the toggle handler casts the id back, so modeTitles must follow the enum's order.
    calcModButtons = new QButtonGroup(this);
    const char* modeTitles[] = {"&Kikapcsolva", "&Naponta", "&Időnként"};
    for (int i = 0; i < 3; ++i) {
        auto* r =
            named(new QRadioButton(modeTitles[i], CalcModGroup), (std::string("CalcMod") + char('0' + i)).c_str());
        calcModButtons->addButton(r, i);
        modes->addWidget(r);
    }
    v->addWidget(CalcModGroup);
    auto* timeRow = new QHBoxLayout;
    lblIdo = named(new QLabel("Napi &időpont:", page), "lblIdo");
    // Holds the daily time or, in mode 2, the frequency, which applyEnabling shows by relabelling
    // lblIdo; at most 8 characters.
    TimeEdit = edit(page, "TimeEdit", 8);
    lblIdo->setBuddy(TimeEdit);
    timeRow->addWidget(lblIdo);
    timeRow->addWidget(TimeEdit);
    timeRow->addStretch();
    v->addLayout(timeRow);
    chkCopy = named(new QCheckBox("Aktuális &havi hívások másolata", page), "chkCopy");
    v->addWidget(chkCopy);
    auto* copyRow = new QHBoxLayout;
    auto* lblCopy = named(new QLabel("&Filenév:", page), "lblCopy");
    edCopy = edit(page, "edCopy");
    lblCopy->setBuddy(edCopy);
    btnFile = named(new QPushButton("---", page), "btnFile");
    copyRow->addWidget(lblCopy);
    copyRow->addWidget(edCopy, 1);
    copyRow->addWidget(btnFile);
    v->addLayout(copyRow);
    chkAuto = named(new QCheckBox("Auto &Start", page), "chkAuto");
    v->addWidget(chkAuto);
    v->addStretch();
    connect(btnFile, &QPushButton::clicked, this, &TfrmBatchCalc::btnFileClick);
}

void TfrmBatchCalc::buildAdminPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    chkMail = named(new QCheckBox("&Napló küldése emailen", page), "chkMail");
    v->addWidget(chkMail);
    gboxLog = named(new QGroupBox(page), "gboxLog");
    auto* g = new QGridLayout(gboxLog);
    auto* lblAddr = named(new QLabel("&Címzett(ek):", gboxLog), "lblAddr");
    edMailAddr = edit(gboxLog, "edMailAddr");
    btnAddMail = named(new QPushButton("&Felvesz", gboxLog), "btnAddMail");
    lbAddr = named(new QListWidget(gboxLog), "lbAddr");
    // The label's buddy is the list, so its mnemonic focuses the addresses rather than the entry
    // field.
    lblAddr->setBuddy(lbAddr);
    btnDelMail = named(new QPushButton("&Töröl", gboxLog), "btnDelMail");
    // Delete stays off until an address in the list is clicked, which also copies it into
    // edMailAddr; btnDelMailClick turns it off again.
    btnDelMail->setEnabled(false);
    auto* lblSubj = named(new QLabel("&Levél tárgya:", gboxLog), "lblSubj");
    edSubj = edit(gboxLog, "edSubj");
    lblSubj->setBuddy(edSubj);
    g->addWidget(lblAddr, 0, 0, 1, 2);
    g->addWidget(edMailAddr, 1, 0);
    g->addWidget(btnAddMail, 1, 1);
    g->addWidget(lbAddr, 2, 0);
    g->addWidget(btnDelMail, 2, 1, Qt::AlignTop);
    g->addWidget(lblSubj, 3, 0, 1, 2);
    g->addWidget(edSubj, 4, 0, 1, 2);
    v->addWidget(gboxLog, 1);
    connect(btnAddMail, &QPushButton::clicked, this, &TfrmBatchCalc::btnAddMailClick);
    connect(btnDelMail, &QPushButton::clicked, this, &TfrmBatchCalc::btnDelMailClick);
    // A click on a listed address makes it the current row that btnDelMailClick removes.
    connect(lbAddr, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        edMailAddr->setText(item->text());
        btnDelMail->setEnabled(true);
    });
}

void TfrmBatchCalc::buildAlarmPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    chkAlarm = named(new QCheckBox("&Határérték riasztások küldése", page), "chkAlarm");
    v->addWidget(chkAlarm);
    gBoxAlarm = named(new QGroupBox(page), "gBoxAlarm");
    auto* g = new QVBoxLayout(gBoxAlarm);
    chkAlarmAdmin = named(new QCheckBox("Küldés felügyeleti címekre", gBoxAlarm), "chkAlarmAdmin");
    chkAlarmWD = named(new QCheckBox("Költséghely figyelés", gBoxAlarm), "chkAlarmWD");
    chkAlarmWC = named(new QCheckBox("Trunk figyelés", gBoxAlarm), "chkAlarmWC");
    chkAlarmDept = named(new QCheckBox("Küldés költséghely címekre", gBoxAlarm), "chkAlarmDept");
    auto* lblAlarmSubj = named(new QLabel("Riasztás &tárgya:", gBoxAlarm), "lblAlarmSubj");
    edAlarmSubj = edit(gBoxAlarm, "edAlarmSubj");
    lblAlarmSubj->setBuddy(edAlarmSubj);
    g->addWidget(chkAlarmAdmin);
    g->addWidget(chkAlarmWD);
    g->addWidget(chkAlarmWC);
    g->addWidget(chkAlarmDept);
    g->addWidget(lblAlarmSubj);
    g->addWidget(edAlarmSubj);
    g->addStretch();
    v->addWidget(gBoxAlarm, 1);
}

void TfrmBatchCalc::buildSmtpPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    edSMTPHost = edit(page, "edSMTPHost");
    edPort = edit(page, "edPort");
    edFrom = edit(page, "edFrom");
    edRetAddr = edit(page, "edRetAddr");
    edAzon = edit(page, "edAzon", kSmtpIdMaxChars);
    form->addRow("Ki&szolgáló:", edSMTPHost);
    form->addRow("&Port", edPort);
    form->addRow("&Küldő:", edFrom);
    form->addRow("&Válaszcím:", edRetAddr);
    form->addRow("Program a&zonosító:", edAzon);
    v->addLayout(form);
    rgSMTPAuth = named(new QGroupBox("SMTP &azonosítás", page), "rgSMTPAuth");
    auto* g = new QGridLayout(rgSMTPAuth);
    authButtons = new QButtonGroup(this);
    // Ids 0–5 are taken as SmtpAuth values, cast directly in loadControls and the toggle handler;
    // applyEnabling compares the checked id with SmtpAuth::None.
    const char* authTitles[] = {"AutoSelect", "MD5", "Sha1", "Login", "Nincs", "Sima"};
    for (int i = 0; i < 6; ++i) {
        auto* r = named(new QRadioButton(authTitles[i], rgSMTPAuth), (std::string("Auth") + char('0' + i)).c_str());
        authButtons->addButton(r, i);
        // Three rows by two columns, filled down each column: i=3 ("Login") lands in row 0, column
        // 1.
        g->addWidget(r, i % 3, i / 3);
    }
    v->addWidget(rgSMTPAuth);
    auto* signIn = new QFormLayout;
    edUser = edit(page, "edUser");
    // The password never shows; it has at most 35 characters.
    edPass = edit(page, "edPass", 35);
    edPass->setEchoMode(QLineEdit::Password);
    signIn->addRow("&Felhasználó:", edUser);
    signIn->addRow("&Jelszó:", edPass);
    v->addLayout(signIn);
    v->addStretch();
}

void TfrmBatchCalc::buildLogPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    // A read-only view of the event log, with no wrapping and both scroll bars always shown, so
    // long lines are kept whole.
    MemLog = named(new QPlainTextEdit(page), "MemLog");
    MemLog->setReadOnly(true);
    MemLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(MemLog);
}

void TfrmBatchCalc::loadControls()
{
    // While loading_ is set, the textChanged and toggled handlers skip writing back, so a later
    // call after connectControls does not store the values it is loading.
    loading_ = true;
    const BatchOptions& o = options();
    // repetition and smtpAuth must lie within the button ids (0–2 and 0–5), since the result of
    // button() is used at once.
    calcModButtons->button(static_cast<int>(o.repetition))->setChecked(true);
    TimeEdit->setText(qs(o.time));
    chkCopy->setChecked(o.copyActive);
    edCopy->setText(qs(o.copyFile));
    chkMail->setChecked(o.logMail);
    // Cleared first, so the list mirrors adminAddresses row for row; btnDelMailClick removes by
    // that shared index.
    lbAddr->clear();
    for (const std::string& a : o.adminAddresses)
        lbAddr->addItem(qs(a));
    edSubj->setText(qs(o.logSubject));
    chkAlarm->setChecked(o.alarms);
    chkAlarmAdmin->setChecked(o.alarmToAdmin);
    chkAlarmWD->setChecked(o.alarmFromDept);
    chkAlarmWC->setChecked(o.alarmFromTrunk);
    chkAlarmDept->setChecked(o.alarmToDept);
    edAlarmSubj->setText(qs(o.alarmSubject));
    edSMTPHost->setText(qs(o.smtpHost));
    edPort->setText(qs(o.smtpPort));
    edFrom->setText(qs(o.smtpFrom));
    edRetAddr->setText(qs(o.smtpReturn));
    edAzon->setText(qs(o.smtpId));
    authButtons->button(static_cast<int>(o.smtpAuth))->setChecked(true);
    edUser->setText(qs(o.smtpUser));
    edPass->setText(qs(o.smtpPassword));
    loading_ = false;
    // Enabling follows the loaded values once all of them are in place.
    applyEnabling();
}

void TfrmBatchCalc::connectControls()
{
    // Every change is in force at once, whether or not the dialog is closed with "&Ok".
    auto bindEdit = [this](QLineEdit* e, std::string BatchOptions::*field) {
        // The field is held as a member pointer, so one lambda serves every string option; a text
        // change arriving while loading_ is set is ignored.
        connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) {
            if (!loading_)
                options().*field = t.toStdString();
        });
    };
    auto bindCheck = [this](QCheckBox* c, bool BatchOptions::*field) {
        connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
            if (!loading_)
                options().*field = on;
            // applyEnabling runs even while loading, since a tick changes which groups can be
            // used.
            applyEnabling();
        });
    };
    bindEdit(TimeEdit, &BatchOptions::time);
    bindEdit(edCopy, &BatchOptions::copyFile);
    bindEdit(edSubj, &BatchOptions::logSubject);
    bindEdit(edAlarmSubj, &BatchOptions::alarmSubject);
    bindEdit(edSMTPHost, &BatchOptions::smtpHost);
    bindEdit(edPort, &BatchOptions::smtpPort);
    bindEdit(edFrom, &BatchOptions::smtpFrom);
    bindEdit(edRetAddr, &BatchOptions::smtpReturn);
    bindEdit(edAzon, &BatchOptions::smtpId);
    bindEdit(edUser, &BatchOptions::smtpUser);
    bindEdit(edPass, &BatchOptions::smtpPassword);
    bindCheck(chkCopy, &BatchOptions::copyActive);
    bindCheck(chkMail, &BatchOptions::logMail);
    bindCheck(chkAlarm, &BatchOptions::alarms);
    bindCheck(chkAlarmAdmin, &BatchOptions::alarmToAdmin);
    bindCheck(chkAlarmWD, &BatchOptions::alarmFromDept);
    bindCheck(chkAlarmWC, &BatchOptions::alarmFromTrunk);
    bindCheck(chkAlarmDept, &BatchOptions::alarmToDept);
    // idToggled fires both for the button turned off and for the one turned on; only the latter is
    // acted on, so each change is written once, with the id cast to ImportMode.
    connect(calcModButtons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        if (!loading_)
            options().repetition = static_cast<ImportMode>(id);
        applyEnabling();
    });
    // The same once-per-change rule for the sign-in method, with the id cast to SmtpAuth.
    connect(authButtons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        if (!loading_)
            options().smtpAuth = static_cast<SmtpAuth>(id);
        applyEnabling();
    });
}

void TfrmBatchCalc::applyEnabling()
{
    // With no mode checked, checkedId is -1, which, like mode 0, leaves the time field disabled;
    // the label text changes only for modes 1 and 2.
    const int mode = calcModButtons->checkedId();
    if (mode == 1)
        lblIdo->setText("Napi időpont");
    else if (mode == 2)
        lblIdo->setText("Gyakoriság");
    TimeEdit->setEnabled(mode == 1 || mode == 2);
    gboxLog->setEnabled(chkMail->isChecked());
    gBoxAlarm->setEnabled(chkAlarm->isChecked());
    // The department and trunk watch boxes can be used only while sending to the admin addresses
    // is ticked; their values are kept either way.
    chkAlarmWD->setEnabled(chkAlarmAdmin->isChecked());
    chkAlarmWC->setEnabled(chkAlarmAdmin->isChecked());
    // User and password are off only for SmtpAuth::None; every other choice, AutoSelect included,
    // keeps them on.
    const bool signIn = authButtons->checkedId() != static_cast<int>(SmtpAuth::None);
    edUser->setEnabled(signIn);
    edPass->setEnabled(signIn);
    edCopy->setEnabled(chkCopy->isChecked());
    btnFile->setEnabled(chkCopy->isChecked());
}

void TfrmBatchCalc::btnAddMailClick()
{
    const QString address = edMailAddr->text();
    // An address must be non-empty and contain '@'; nothing else is checked, and a repeat is added
    // again.
    if (address.isEmpty() || !address.contains('@'))
        return;
    // List and options grow together, so row n of lbAddr stays adminAddresses[n].
    lbAddr->addItem(address);
    options().adminAddresses.push_back(address.toStdString());
}

void TfrmBatchCalc::btnDelMailClick()
{
    // currentRow is -1 with no selection; the erase from the options is bounded by that list's own
    // size.
    const int row = lbAddr->currentRow();
    if (row >= 0) {
        delete lbAddr->takeItem(row);
        auto& list = options().adminAddresses;
        if (row < static_cast<int>(list.size()))
            list.erase(list.begin() + row);
    }
    btnDelMail->setEnabled(false);
}

void TfrmBatchCalc::btnFileClick()
{
    // Opened with open(), not exec(), and deleted when closed; the chosen path goes into edCopy,
    // whose textChanged binding stores it in copyFile.
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName("CopyFileDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::AnyFile);
    connect(dialog, &QFileDialog::fileSelected, edCopy, &QLineEdit::setText);
    dialog->open();
}

void TfrmBatchCalc::showError(const QString& message, QWidget* focus)
{
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setObjectName("OptionsError");
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Focus goes back to the rejected field once the box is dismissed, since the box holds focus
    // while it is open.
    if (focus)
        connect(box, &QMessageBox::finished, focus, [focus] { focus->setFocus(); });
    box->open();
}

void TfrmBatchCalc::showPage(int index)
{
    pages->setCurrentIndex(index);
    // setChecked does not emit idClicked, so the page is set directly above; checking the selector
    // in the exclusive group clears the old one.
    if (auto* selector = findChild<QPushButton*>("sb" + pages->widget(index)->objectName()))
        selector->setChecked(true);
}

void TfrmBatchCalc::btnOkClick()
{
    // The time is checked first, then the port; a failure shows its page, focuses the field and
    // leaves the dialog open, with the options already changed in memory but the file not written.
    if (!parseTimeText(text(TimeEdit))) {
        showPage(0);
        TimeEdit->setFocus();
        showError(kBadTime, TimeEdit);
        return;
    }
    // A port the mail server cannot have is never stored, nor replaced by another one.
    if (!smtpPortNumber(text(edPort))) {
        showPage(3);
        edPort->setFocus();
        showError(kBadPort, edPort);
        return;
    }
    try {
        // If saveOptions succeeds and setAutostart throws, the options file is already written;
        // either failure's message is shown and the dialog stays open.
        program_.saveOptions();
        setAutostart(chkAuto->isChecked(), program_.settings().programPath);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TfrmBatchCalc::FormActivate()
{
    // Cleared and refilled on every show, so the view holds the event log as it was at that
    // moment; a read error becomes a line in the view and goes no further.
    MemLog->clear();
    try {
        for (const std::string& line :
             eventLogLines(program_.settings().sharedDataPath, programFileName(program_.settings().programPath)))
            MemLog->appendPlainText(qs(line));
    } catch (const std::exception& e) {
        MemLog->appendPlainText(QString::fromUtf8(e.what()));
    }
}

void TfrmBatchCalc::showEvent(QShowEvent* event)
{
    // The base class handles the event first, then the log is refilled.
    QDialog::showEvent(event);
    FormActivate();
}

}  // namespace klv::batch
