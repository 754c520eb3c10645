/*
 * Maintains the charge groups kept in the shared data. A list shows each group's name, with its id
 * and SAP code held as item data, and edits below show the chosen group. Each showing reloads the
 * list, and a click copies an entry into the edits. Typing in the name or SAP field decides
 * whether Add and Modify apply, so that no two groups share a name. Add, Modify and Delete write
 * through ChargeGroups with the Dij right, then change the list in place instead of reloading it.
 */
#include "main/ui/masterdata/chargegroupwindow.h"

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

const WordTable& dijCsopWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Díj csoportok", "Price groups", ""},
        {"lbllbDijCsop", "&Díjcsoportok", "&Price groups", ""},
        {"lbledID", "Azonosító:", "ID:", ""},
        {"lbledName", "&Elnevezés:", "&Name:", ""},
        {"lbledSAP", "SAP kód:", "SAP id:", ""},
        {"btnAdd", "&Felvesz", "&Add", ""},
        {"btnMod", "&Módosít", "&Update", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"btnOk", "&Ok", "&Ok", ""},
    });
    return table;
}

namespace {

// Item data role for the SAP code; Qt::UserRole holds the group id.
constexpr int kSapRole = Qt::UserRole + 1;

}  // namespace

TfrmDijCsop::TfrmDijCsop(MainSettings& settings, RightProof<rights::Dij> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmDijCsop");
    setModal(true);
    lbDijCsop = makeNamed<QListWidget>(this, "lbDijCsop");
    edID = makeNamed<QLineEdit>(this, "edID");
    // The id only ever comes from the store: from a clicked entry or from a group just added.
    edID->setReadOnly(true);
    edName = makeNamed<QLineEdit>(this, "edName");
    edName->setMaxLength(40);
    edSAP = makeNamed<QLineEdit>(this, "edSAP");
    edSAP->setMaxLength(4);
    btnAdd = makeNamed<QPushButton>(this, "btnAdd");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    for (QPushButton* b : {btnAdd, btnMod, btnDel})
        b->setEnabled(false);

    auto* form = new QFormLayout;
    for (QLineEdit* e : {edID, edName, edSAP})
        form->addRow(labelFor(e), e);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnMod, btnDel, btnOk})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor(lbDijCsop));
    layout->addWidget(lbDijCsop, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    dijCsopWords().apply(this, s_.LanguageIndex);

    connect(lbDijCsop, &QListWidget::currentRowChanged, this, [this] { run([this] { lbDijCsopClick(); }); });
    // A click on the entry that is current already takes its name again, over what was typed.
    connect(lbDijCsop, &QListWidget::itemClicked, this, [this] { run([this] { lbDijCsopClick(); }); });
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
    connect(edSAP, &QLineEdit::textEdited, this, [this] { edSAPChange(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { run([this] { btnAddClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmDijCsop::run(const std::function<void()>& handler) { runGuarded(dijCsopWords(), s_.LanguageIndex, handler); }

void TfrmDijCsop::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every showing, so the list matches the store each time the dialog reappears.
    run([this] { FormActivate(); });
}

void TfrmDijCsop::FormActivate()
{
    // Blocked so that clearing and refilling do not call lbDijCsopClick on a half-built list; the
    // edits keep what they showed.
    const QSignalBlocker block(lbDijCsop);
    lbDijCsop->clear();
    for (const ChargeGroup& g : ChargeGroups(s_.SharedDataPath).all()) {
        auto* item = new QListWidgetItem(qstr(g.name), lbDijCsop);
        item->setData(Qt::UserRole, g.id);
        item->setData(kSapRole, qstr(g.sapCode));
    }
}

void TfrmDijCsop::lbDijCsopClick()
{
    const QListWidgetItem* item = lbDijCsop->currentItem();
    if (!item)
        return;
    edName->setText(item->text());
    edID->setText(QString::number(item->data(Qt::UserRole).toInt()));
    edSAP->setText(item->data(kSapRole).toString());
    btnDel->setEnabled(true);
    // The name shown is a listed one now, as if typed: no second group of it.
    edNameChange();
}

void TfrmDijCsop::edNameChange()
{
    const QString name = typedKey(edName->text());
    // MatchFixedString without MatchCaseSensitive ignores case. For example, typing "alpha" while
    // "Alpha" is listed counts as taken, so Add and Modify go off.
    const bool fresh = !name.isEmpty() && lbDijCsop->findItems(name, Qt::MatchFixedString).isEmpty();
    btnAdd->setEnabled(fresh);
    btnMod->setEnabled(fresh && lbDijCsop->currentRow() >= 0);
}

void TfrmDijCsop::edSAPChange()
{
    // A new SAP code keeps the group's name, or takes one no other group has.
    const QString name = typedKey(edName->text());
    // For example, if the current entry is "Alpha" and the name is unchanged, its only match is
    // the current item, so Modify stays on. If "Beta" is typed while another entry "Beta" is
    // listed, Modify goes off.
    bool free = !name.isEmpty();
    for (const QListWidgetItem* same : lbDijCsop->findItems(name, Qt::MatchFixedString))
        free = free && same == lbDijCsop->currentItem();
    btnMod->setEnabled(free && lbDijCsop->currentRow() >= 0);
}

void TfrmDijCsop::btnAddClick()
{
    ChargeGroups groups(s_.SharedDataPath);
    const QString name = typedKey(edName->text());
    const QString sap = typedKey(edSAP->text());
    // add returns the id the store assigned. The new entry joins the end of the list but does not
    // become current.
    const int id = groups.add(right_, text(name), text(sap));
    edID->setText(QString::number(id));
    auto* item = new QListWidgetItem(name, lbDijCsop);
    item->setData(Qt::UserRole, id);
    item->setData(kSapRole, sap);
    // The name is listed now, so Add would duplicate it.
    btnAdd->setEnabled(false);
}

void TfrmDijCsop::btnModClick()
{
    QListWidgetItem* item = lbDijCsop->currentItem();
    if (!item)
        return;
    const QString name = typedKey(edName->text());
    const QString sap = typedKey(edSAP->text());
    // The group is identified by the id shown in edID.
    ChargeGroups(s_.SharedDataPath).update(right_, edID->text().toInt(), text(name), text(sap));
    item->setText(name);
    item->setData(kSapRole, sap);
    btnMod->setEnabled(false);
}

void TfrmDijCsop::btnDelClick()
{
    if (lbDijCsop->currentRow() < 0)
        return;
    ChargeGroups(s_.SharedDataPath).remove(right_, edID->text().toInt());
    // Blocked so that removing the item and clearing the selection do not refill the edits. They
    // keep the deleted group's text, with Delete off.
    const QSignalBlocker block(lbDijCsop);
    delete lbDijCsop->takeItem(lbDijCsop->currentRow());
    lbDijCsop->setCurrentRow(-1);
    btnDel->setEnabled(false);
}

}  // namespace klv
