/*
 * A modal dialog that lists the tariff time zones by name and renames the chosen one. Each showing
 * refills the list from ChargeGroups. Choosing a row copies its name and digit into the edits.
 * Typing enables the update button only for a non-empty name that no row already carries and only
 * while a row is chosen. The update writes the new name through ChargeGroups with the dialog's Dij
 * right and then changes the row's text.
 */
#include "main/ui/masterdata/zonenamewindow.h"

#include "main/core/masterdata/chargegroups.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& tZonesWords()
{
    // Built once, on the first call, and shared by the constructor's apply and by runGuarded, so
    // both use the same texts.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Időzóna elnevezések", "Time zone names", ""},
        {"lbllbTZones", "Időzónák", "Time zones", ""},
        {"lbledID", "Sorszám:", "Serial:", ""},
        {"lbledName", "El&nevezés:", "&Name:", ""},
        {"btnMod", "&Módosít", "&Update", ""},
        {"btnOk", "&Ok", "&Ok", ""},
    });
    return table;
}

TfrmTZones::TfrmTZones(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmTZones");
    setModal(true);
    lbTZones = makeNamed<QListWidget>(this, "lbTZones");
    edID = makeNamed<QLineEdit>(this, "edID");
    edID->setReadOnly(true);
    edName = makeNamed<QLineEdit>(this, "edName");
    edName->setMaxLength(40);
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    auto* form = new QFormLayout;
    form->addRow(labelFor(edID), edID);
    form->addRow(labelFor(edName), edName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMod);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor(lbTZones));
    layout->addWidget(lbTZones, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Applied after every widget has been created and given its object name, so each row of the
    // table can find its widget.
    tZonesWords().apply(this, s_.LanguageIndex);

    // currentRowChanged fires for arrow keys as well as clicks, so a keyboard move fills the edits
    // just as a click does.
    connect(lbTZones, &QListWidget::currentRowChanged, this, [this] { lbTZonesClick(); });
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
    // Only the update goes through run, so a failing rename is reported through runGuarded with
    // this dialog's texts.
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmTZones::run(const std::function<void()>& handler) { runGuarded(tZonesWords(), s_.LanguageIndex, handler); }

void TfrmTZones::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list is refilled on every showing, so it reflects names stored since the dialog was last
    // open.
    run([this] { FormActivate(); });
}

void TfrmTZones::FormActivate()
{
    // The blocker keeps clear and the refill from emitting currentRowChanged, so lbTZonesClick
    // does not run on half-built rows and the edits keep their text.
    const QSignalBlocker block(lbTZones);
    lbTZones->clear();
    for (const ZoneName& z : ChargeGroups(s_.SharedDataPath).zones()) {
        auto* item = new QListWidgetItem(qstr(z.name), lbTZones);
        // The zone digit is held in UserRole; lbTZonesClick shows it in edID and btnModClick
        // passes it to renameZone as the zone's key.
        item->setData(Qt::UserRole, qstr(z.digit));
    }
}

void TfrmTZones::lbTZonesClick()
{
    const QListWidgetItem* item = lbTZones->currentItem();
    if (!item)
        return;
    edName->setText(item->text());
    edID->setText(item->data(Qt::UserRole).toString());
}

void TfrmTZones::edNameChange()
{
    const QString name = typedKey(edName->text());
    // MatchFixedString compares case-insensitively, so a name that differs from a listed one only
    // in letter case counts as listed. The chosen row's own unchanged name also counts, which
    // keeps the button off.
    const bool listed = !lbTZones->findItems(name, Qt::MatchFixedString).isEmpty();
    // A chosen row is required as well, because the rename works on the current item.
    btnMod->setEnabled(!name.isEmpty() && !listed && lbTZones->currentRow() >= 0);
}

void TfrmTZones::btnModClick()
{
    QListWidgetItem* item = lbTZones->currentItem();
    if (!item)
        return;
    const QString name = typedKey(edName->text());
    if (name.isEmpty())
        return;  // the button is on from the start; a zone keeps a name
    // The row's text changes only after renameZone returns, so the list shows a new name only once
    // it has been written.
    ChargeGroups(s_.SharedDataPath).renameZone(right_, text(edID->text()), text(name));
    item->setText(name);
    // The button stays off until the next edit, so the same name is not stored twice.
    btnMod->setEnabled(false);
}

}  // namespace klv
