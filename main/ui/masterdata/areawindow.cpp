/*
 * Edits the primary areas, each of which has a code, a place and a service provider. Places and
 * providers fill two combos whose item data are their ids. The list shows each area's code with
 * the names looked up in those combos, and keeps the ids on column 0 under two user roles. Typing
 * a code selects the list item with that code and sets the buttons by whether it exists. New,
 * Modify and Delete write to PrimaryAreas under the shared data path with the Primer right, and
 * the constructor loads everything at once.
 */
#include "main/ui/masterdata/areawindow.h"

#include "main/core/masterdata/places.h"
#include "main/core/masterdata/primaryareas.h"
#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace klv {

const WordTable& korzetekWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Viszonylatok", "Relations", ""},
        {"lbllstKorzet", "Körzetek", "Areas", ""},
        {"lbledKod", "Körzet kód:", "Area code:", ""},
        {"lblcbHely", "Helységnév:", "Area name:", ""},
        {"lblcbSzolg", "Szolgáltató:", "Service provider:", ""},
        {"btnMod", "&Módosít", "&Modify", ""},
        {"btnNew", "Új", "New", ""},
        {"btnDel", "Törlés", "Delete", ""},
        {"@cDelCapt", "Figyelem!", "Warning!", ""},
        {"@cDelConf", "Biztosan töröljük", "Delete it?", ""},
        {"@cAreaExists", "Ez a körzet kód már szerepel !", "This area code is listed already !", ""},
    });
    return table;
}

namespace {

// These roles hold the area's place and provider ids on column 0 of each list item.
constexpr int kPlaceRole = Qt::UserRole;
constexpr int kProviderRole = Qt::UserRole + 1;

// Returns the first combo index whose data equals the id, or -1; setting -1 leaves the combo with
// no selection.
int indexOfData(QComboBox* combo, int id)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == id)
            return i;
    return -1;
}

}  // namespace

TfrmKorzetek::TfrmKorzetek(MainSettings& settings, RightProof<rights::Primer> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("frmKorzetek");
    setModal(true);
    lstKorzet = makeNamed<QTreeWidget>(this, "lstKorzet");
    lstKorzet->setColumnCount(3);
    lstKorzet->setHeaderHidden(true);
    lstKorzet->setRootIsDecorated(false);
    // The three columns share the width equally, with no header shown.
    lstKorzet->header()->setSectionResizeMode(QHeaderView::Stretch);
    edKod = makeNamed<QLineEdit>(this, "edKod");
    edKod->setMaxLength(16);
    cbHely = makeNamed<QComboBox>(this, "cbHely");
    cbSzolg = makeNamed<QComboBox>(this, "cbSzolg");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    for (QPushButton* b : {btnMod, btnNew, btnDel})
        b->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow(labelFor(edKod), edKod);
    form->addRow(labelFor(cbHely), cbHely);
    form->addRow(labelFor(cbSzolg), cbSzolg);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnMod, btnNew, btnDel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelFor(lstKorzet));
    layout->addWidget(lstKorzet, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(560, 460);
    korzetekWords().apply(this, s_.LanguageIndex);

    // This also fires when edKodChange selects an item. setText on edKod then does not emit
    // textEdited, so the two handlers do not loop.
    connect(lstKorzet, &QTreeWidget::currentItemChanged, this, [this] { lstKorzetClick(); });
    connect(edKod, &QLineEdit::textEdited, this, [this] { edKodChange(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    run([this] { FormCreate(); });
}

void TfrmKorzetek::run(const std::function<void()>& handler) { runGuarded(korzetekWords(), s_.LanguageIndex, handler); }

void TfrmKorzetek::FormCreate()
{
    for (const Provider& p : ServicePackages(s_.SharedDataPath).providers())
        cbSzolg->addItem(qstr(p.name), p.id);
    for (const Place& p : Places(s_.SharedDataPath).all())
        cbHely->addItem(qstr(p.name), p.id);
    // Both combos start empty, and New and Modify do nothing until each has a choice.
    cbSzolg->setCurrentIndex(-1);
    cbHely->setCurrentIndex(-1);
    fillList();
}

void TfrmKorzetek::fillList()
{
    // Signals are blocked so that clearing and refilling do not run lstKorzetClick for each item
    // change.
    const QSignalBlocker block(lstKorzet);
    lstKorzet->clear();
    for (const PrimaryAreaRow& r : PrimaryAreas(s_.SharedDataPath).all()) {
        const int place = indexOfData(cbHely, r.place), provider = indexOfData(cbSzolg, r.provider);
        // A place or provider id that is missing from its combo shows as a blank cell.
        auto* item = new QTreeWidgetItem(lstKorzet,
                                         {qstr(r.code), place >= 0 ? cbHely->itemText(place) : QString(),
                                          provider >= 0 ? cbSzolg->itemText(provider) : QString()});
        item->setData(0, kPlaceRole, r.place);
        item->setData(0, kProviderRole, r.provider);
    }
}

void TfrmKorzetek::lstKorzetClick()
{
    const QTreeWidgetItem* item = lstKorzet->currentItem();
    if (!item)
        return;
    btnDel->setEnabled(true);
    edKod->setText(item->text(0));
    cbHely->setCurrentIndex(indexOfData(cbHely, item->data(0, kPlaceRole).toInt()));
    cbSzolg->setCurrentIndex(indexOfData(cbSzolg, item->data(0, kProviderRole).toInt()));
}

void TfrmKorzetek::edKodChange()
{
    const QString code = typedKey(edKod->text());
    // findItems searches column 0 only, matching the whole text with case.
    const QList<QTreeWidgetItem*> same = lstKorzet->findItems(code, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Example: an empty code turns every button off. A listed code selects its item and allows
    // Modify and Delete. A new code allows New and Modify.
    if (code.isEmpty()) {
        btnNew->setEnabled(false);
        btnMod->setEnabled(false);
        btnDel->setEnabled(false);
    } else if (!same.isEmpty()) {
        lstKorzet->setCurrentItem(same.front());
        btnNew->setEnabled(false);
        btnMod->setEnabled(true);
        btnDel->setEnabled(true);
    } else {
        btnNew->setEnabled(true);
        btnMod->setEnabled(true);
        btnDel->setEnabled(false);
    }
}

void TfrmKorzetek::btnNewClick()
{
    if (cbHely->currentIndex() < 0 || cbSzolg->currentIndex() < 0)
        return;
    // The stored code is the typed text after typedKey, the same form edKodChange looks up.
    PrimaryAreas(s_.SharedDataPath)
        .add(right_, {text(typedKey(edKod->text())), cbHely->currentData().toInt(), cbSzolg->currentData().toInt()});
    // The list is rebuilt, then edKodChange runs again so the new item becomes current and the
    // buttons switch to the state for an existing code.
    fillList();
    edKodChange();
}

void TfrmKorzetek::btnModClick()
{
    QTreeWidgetItem* item = lstKorzet->currentItem();
    if (!item || cbHely->currentIndex() < 0 || cbSzolg->currentIndex() < 0)
        return;
    PrimaryAreas(s_.SharedDataPath)
        .modify(right_, {text(typedKey(edKod->text())), cbHely->currentData().toInt(), cbSzolg->currentData().toInt()});
    // The current item is updated in place rather than rebuilding the list.
    item->setData(0, kPlaceRole, cbHely->currentData());
    item->setData(0, kProviderRole, cbSzolg->currentData());
    item->setText(1, cbHely->currentText());
    item->setText(2, cbSzolg->currentText());
}

void TfrmKorzetek::btnDelClick()
{
    QTreeWidgetItem* item = lstKorzet->currentItem();
    if (!item)
        return;
    // Only Cancel stops the delete; any other answer from notify goes ahead.
    if (notify(korzetekWords().text("@cDelConf", s_.LanguageIndex), MsgType::Confirmation,
               MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok, korzetekWords().text("@cDelCapt", s_.LanguageIndex))
        == MsgButton::Cancel)
        return;
    // The store row is removed by the code in the field, then the list item is deleted directly.
    PrimaryAreas(s_.SharedDataPath).remove(right_, text(typedKey(edKod->text())));
    delete item;
    btnDel->setEnabled(false);
}

}  // namespace klv
