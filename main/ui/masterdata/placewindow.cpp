/*
 * Builds the modal window that maintains place names: a sorted list of places with their ids, a
 * name field, New, Edit and Delete buttons, and a quick search. Each change is written through a
 * Places object over the shared data path and then mirrored in the list item, whose Qt::UserRole
 * holds the place id. lbHelynevClick copies the selected entry into the fields, and edNameChange
 * decides from the typed name which buttons may be used. Printable keys pressed in the list are
 * moved into the search field, and the first entry containing that text becomes selected.
 */
#include "main/ui/masterdata/placewindow.h"

#include "main/core/masterdata/places.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/rules/refused.h"
#include "platform/words/wordtable.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& helynevWords()
{
    // A static local, so it is built once and shared; rows hold a key, Hungarian and English text
    // and an empty column.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Helynevek", "Area names", ""},
        {"lbledName", "Megnevezés:", "Name:", ""},
        {"lbledID", "Azonosító:", "ID:", ""},
        {"btnNew", "Új &név", "&New", ""},
        {"btnEdit", "&Módosít", "&Edit", ""},
        {"btnDel", "&Törlés", "&Delete", ""},
        {"lbledSearch", "&Gyorskeresés:", "&Quicksearch:", ""},
        {"@cHasznalt", "A helységnév használatban van. Nem törölhető !", "The name is in use. Can not be deleted !",
         ""},
    });
    return table;
}

TfrmHelynev::TfrmHelynev(MainSettings& settings, RightProof<rights::TavKod> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmHelynev");
    setModal(true);
    lbHelynev = makeNamed<QListWidget>(this, "lbHelynev");
    lbHelynev->setSortingEnabled(true);
    lbHelynev->installEventFilter(this);
    edName = makeNamed<QLineEdit>(this, "edName");
    // The name's length follows the Hely column of helynev.db.
    run([this] { limitToColumn(edName, s_.SharedDataPath, "helynev.db", "Hely"); });
    edID = makeNamed<QLineEdit>(this, "edID");
    // The field is read-only because ids come only from Places::add.
    edID->setReadOnly(true);
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnEdit = makeNamed<QPushButton>(this, "btnEdit");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    // Nothing typed yet: a place without a name is no place.
    btnNew->setEnabled(false);
    btnEdit->setEnabled(false);
    btnDel->setEnabled(false);
    edSearch = makeNamed<QLineEdit>(this, "edSearch");

    auto* form = new QFormLayout;
    form->addRow(labelFor(edName), edName);
    form->addRow(labelFor(edID), edID);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnDel})
        buttons->addWidget(b);
    form->addRow(buttons);
    form->addRow(labelFor(edSearch), edSearch);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lbHelynev, 1);
    layout->addLayout(form);
    resize(560, 420);
    helynevWords().apply(this, s_.LanguageIndex);

    connect(lbHelynev, &QListWidget::currentItemChanged, this, [this] { lbHelynevClick(); });
    // A click on the entry that is current already takes its name again, over what was typed.
    connect(lbHelynev, &QListWidget::itemClicked, this, [this] { lbHelynevClick(); });
    connect(edName, &QLineEdit::textEdited, this, [this] { edNameChange(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { run([this] { btnEditClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    run([this] { FormCreate(); });
}

void TfrmHelynev::run(const std::function<void()>& handler) { runGuarded(helynevWords(), s_.LanguageIndex, handler); }

void TfrmHelynev::FormCreate()
{
    // Blocked, so filling fires no lbHelynevClick, and no place is selected at the start.
    const QSignalBlocker block(lbHelynev);
    for (const Place& p : Places(s_.SharedDataPath).all()) {
        auto* item = new QListWidgetItem(qstr(p.name), lbHelynev);
        item->setData(Qt::UserRole, p.id);
    }
}

// Delete is enabled for any selected place, and Places::remove decides whether the place can go.
void TfrmHelynev::lbHelynevClick()
{
    const QListWidgetItem* item = lbHelynev->currentItem();
    if (!item)
        return;
    edName->setText(item->text());
    edID->setText(QString::number(item->data(Qt::UserRole).toInt()));
    btnDel->setEnabled(true);
    // The name shown is a listed one now, as if typed: no second place of it.
    edNameChange();
}

// MatchFixedString matches the whole text without regard to case, so "x" is refused when "X" is
// listed. Because a listed name disables both buttons, right after a selection New and Edit stay
// off until the name is changed; Edit also needs a selection.
void TfrmHelynev::edNameChange()
{
    const QString name = typedKey(edName->text());
    const bool listed = !lbHelynev->findItems(name, Qt::MatchFixedString).isEmpty();
    btnEdit->setEnabled(!name.isEmpty() && !listed && lbHelynev->currentItem());
    btnNew->setEnabled(!name.isEmpty() && !listed);
}

void TfrmHelynev::btnNewClick()
{
    const QString name = typedKey(edName->text());
    // The store gives the id, and making the new item current runs lbHelynevClick, which turns New
    // off because the name is now listed.
    const int id = Places(s_.SharedDataPath).add(right_, text(name));
    auto* item = new QListWidgetItem(name, lbHelynev);
    item->setData(Qt::UserRole, id);
    lbHelynev->setCurrentItem(item);
}

void TfrmHelynev::btnEditClick()
{
    QListWidgetItem* item = lbHelynev->currentItem();
    if (!item)
        return;
    const QString name = typedKey(edName->text());
    // The current item does not change, so no signal fires; edNameChange is called directly and
    // turns New and Edit off for the now-listed name.
    Places(s_.SharedDataPath).rename(right_, item->data(Qt::UserRole).toInt(), text(name));
    item->setText(name);
    edNameChange();
}

void TfrmHelynev::btnDelClick()
{
    QListWidgetItem* item = lbHelynev->currentItem();
    if (!item)
        return;
    // If the removal is refused, the refusal's key is looked up in this window's words and the
    // list stays as it was.
    try {
        Places(s_.SharedDataPath).remove(right_, item->data(Qt::UserRole).toInt());
    } catch (const Refused& r) {
        notify(helynevWords().text(r.key(), s_.LanguageIndex), MsgType::Warning, MsgButton::Ok, MsgButton::Ok,
               "Kalvora");
        return;
    }
    delete lbHelynev->takeItem(lbHelynev->row(item));
    btnDel->setEnabled(false);
}

// Empty text leaves the selection unchanged. Otherwise the first row in sorted order that contains
// the text, in any case, is selected and centred; for example, "ab" picks the first entry with
// "ab" anywhere in it.
void TfrmHelynev::edSearchChange()
{
    const QString sought = edSearch->text();
    if (sought.isEmpty())
        return;
    for (int i = 0; i < lbHelynev->count(); ++i)
        if (lbHelynev->item(i)->text().contains(sought, Qt::CaseInsensitive)) {
            lbHelynev->setCurrentRow(i);
            lbHelynev->scrollToItem(lbHelynev->item(i), QAbstractItemView::PositionAtCenter);
            return;
        }
}

// Only printable text is taken, so arrows and Enter still move through the list. The key is
// appended with the cursor at the end, textChanged then runs edSearchChange, and returning true
// stops the list's own keyboard search.
bool TfrmHelynev::eventFilter(QObject* watched, QEvent* event)
{
    // A letter typed in the list goes on in the quick search.
    if (watched == lbHelynev && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (!t.isEmpty() && t[0].isPrint()) {
            edSearch->setFocus();
            edSearch->setText(edSearch->text() + t);
            edSearch->setCursorPosition(static_cast<int>(edSearch->text().size()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
