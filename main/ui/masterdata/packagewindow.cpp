/*
 * Builds the modal window for service packages: it lists the packages, shows the selected
 * package's provider, name and dial-in number and the areas it serves, and lets the user add,
 * modify and delete packages or move an area onto another package by drag and drop. Each list item
 * keeps the package id in Qt::UserRole and its dial-in number in kDialInRole, so a selection reads
 * both from the item itself. Every action opens its own ServicePackages over the shared data path
 * to read or write. Most handlers go through run, which passes them to runGuarded with this
 * window's words and language. Selecting a package fills the fields, the provider combo and the
 * area list, and then edNameChange sets which buttons may be used.
 */
#include "main/ui/masterdata/packagewindow.h"

#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/packageclonedialog.h"
#include "main/ui/masterdata/tariffwindow.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace klv {

// Rows hold a key, the Hungarian text, the English text and an empty fourth column; the @-keys are
// read with text() for messages and confirmations.
const WordTable& szolgWords()
{
    // A static local, so the table is built on the first call and the same object is returned
    // after that.
    static const WordTable table = withRefusalWords({
        {"%Form%", "Szolgáltatói csomagok", "Service provider packages", ""},
        {"lblcbSzolg", "Szolgáltató:", "Service provider:", ""},
        {"lbledName", "Csomagnév:", "Package name:", ""},
        {"lbledBehiv", "Behívószám:", "Dial in number:", ""},
        {"lbllbCsomag", "Csomagok", "Packages", ""},
        {"lbllbKorz", "Körzetek", "Areas", ""},
        {"btnAdd", "Új &csomag", "&New package", ""},
        {"btnMod", "&Módosít", "&Modify", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"btnPrice", "Díjtáblák", "Price tables", ""},
        {"btnOk", "&Ok", "&Ok", ""},
        {"@cDelCapt", "Figyelem !", "Warning!", ""},
        {"@cDelConf", "A csomaghoz tartozó minden adat elvész ! \nFolytatja?",
         "All data relating this package, is about to delete !\nContinue?", ""},
        {"@cTrunkUsers",
         "Ezek a fővonalcsoportok ezzel a csomaggal árazzák hívásaikat; törlése után a hívásaik "
         "árazatlanok maradnak:",
         "These trunk groups price their calls with this package; once it is deleted their calls cannot be priced:",
         ""},
        {"@cNoProvider", "Válasszon szolgáltatót a csomaghoz !", "Choose a provider for the package !", ""},
        {"@cPackageExists", "Ilyen nevű csomag már van", "A package of this name exists already", ""},
        {"@cPackageInUse", "A csomag díjtábláit más csomagok használják, nem törölhető: ",
         "Other packages price with this package's tables, it can not be deleted: ", ""},
    });
    return table;
}

namespace {

// A second role, so each package item carries its dial-in number beside its id in Qt::UserRole.
constexpr int kDialInRole = Qt::UserRole + 1;

}  // namespace

// Add, Modify and Delete start disabled; only edNameChange and lbCsomagClick enable them, once
// there is a typed name or a selection.
TfrmSzolg::TfrmSzolg(MainSettings& settings, CommandRights rights, RightProof<rights::Szolg> right, QWidget* parent)
    : QDialog(parent), s_(settings), rights_(std::move(rights)), right_(right)
{
    setObjectName("frmSzolg");
    setModal(true);
    cbSzolg = makeNamed<QComboBox>(this, "cbSzolg");
    edName = makeNamed<QLineEdit>(this, "edName");
    edName->setMaxLength(30);
    edBehiv = makeNamed<QLineEdit>(this, "edBehiv");
    edBehiv->setMaxLength(4);
    lbCsomag = makeNamed<QListWidget>(this, "lbCsomag");
    lbCsomag->setSortingEnabled(true);
    lbCsomag->setAcceptDrops(true);
    lbCsomag->viewport()->setAcceptDrops(true);
    // An item view receives drag events on its viewport, so the filter goes there, and eventFilter
    // compares against viewport().
    lbCsomag->viewport()->installEventFilter(this);
    // Qt::UserRole is the same role in which lbCsomagClick stores each area's id.
    lbKorz = makeNamed<KeyDragList>(this, "lbKorz", Qt::UserRole);
    lbKorz->setDragEnabled(true);
    btnAdd = makeNamed<QPushButton>(this, "btnAdd");
    btnMod = makeNamed<QPushButton>(this, "btnMod");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnPrice = makeNamed<QPushButton>(this, "btnPrice");
    btnOk = makeNamed<QPushButton>(this, "btnOk");
    for (QPushButton* b : {btnAdd, btnMod, btnDel})
        b->setEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(labelFor(cbSzolg), cbSzolg);
    form->addRow(labelFor(edName), edName);
    form->addRow(labelFor(edBehiv), edBehiv);
    auto* lists = new QGridLayout;
    lists->addWidget(labelFor(lbCsomag), 0, 0);
    lists->addWidget(labelFor(lbKorz), 0, 1);
    lists->addWidget(lbCsomag, 1, 0);
    lists->addWidget(lbKorz, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnMod, btnDel, btnPrice})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 460);
    szolgWords().apply(this, s_.LanguageIndex);

    // The default clone step is a modal TfrmClonCsom for the new package id; because the member is
    // public it can be replaced, and btnAddClick skips it when it is empty.
    CloneDialog = [this](int target) {
        TfrmClonCsom dialog(s_, target, right_, this);
        dialog.exec();
    };
    connect(lbCsomag, &QListWidget::currentItemChanged, this, [this] { run([this] { lbCsomagClick(); }); });
    connect(edName, &QLineEdit::textEdited, this, [this] { run([this] { edNameChange(); }); });
    connect(edBehiv, &QLineEdit::textEdited, this, [this] { run([this] { edNameChange(); }); });
    // A changed provider alone counts as a modification of the selected package, so only Modify is
    // checked again here.
    connect(cbSzolg, &QComboBox::activated, this, [this] { btnMod->setEnabled(nameFitsSelected()); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { run([this] { btnAddClick(); }); });
    connect(btnMod, &QPushButton::clicked, this, [this] { run([this] { btnModClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnPrice, &QPushButton::clicked, this, [this] { run([this] { btnPriceClick(); }); });
    // The Price tables button is enabled only where the user's rights allow the frmSzolg/btnPrice
    // path.
    run([this] { btnPrice->setEnabled(rights_.allowsPath("frmSzolg", "btnPrice")); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    run([this] { FormCreate(); });
}

void TfrmSzolg::run(const std::function<void()>& handler) { runGuarded(szolgWords(), s_.LanguageIndex, handler); }

// Each provider goes into the combo with its id as item data; index -1 leaves no provider chosen,
// so chosenProvider returns nullopt until the user or a selected package sets one.
void TfrmSzolg::FormCreate()
{
    for (const Provider& p : ServicePackages(s_.SharedDataPath).providers())
        cbSzolg->addItem(qstr(p.name), p.id);
    cbSzolg->setCurrentIndex(-1);
    fillPackages();
}

void TfrmSzolg::fillPackages()
{
    // With signals blocked, clearing and refilling do not fire currentItemChanged and so do not
    // run lbCsomagClick; nothing is selected afterwards, so the buttons keep their state.
    const QSignalBlocker block(lbCsomag);
    lbCsomag->clear();
    for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages()) {
        auto* item = new QListWidgetItem(qstr(p.name), lbCsomag);
        item->setData(Qt::UserRole, p.id);
        item->setData(kDialInRole, qstr(p.dialIn));
    }
    lbCsomag->setCurrentItem(nullptr);
}

std::optional<int> TfrmSzolg::chosenProvider() const
{
    if (cbSzolg->currentIndex() < 0)
        return std::nullopt;
    return cbSzolg->currentData().toInt();
}

// On deselection the area list is left empty and the fields are left unchanged.
void TfrmSzolg::lbCsomagClick()
{
    const QListWidgetItem* item = lbCsomag->currentItem();
    lbKorz->clear();
    if (!item)
        return;
    edName->setText(item->text());
    edBehiv->setText(item->data(kDialInRole).toString());
    ServicePackages store(s_.SharedDataPath);
    const int package = item->data(Qt::UserRole).toInt();
    const std::optional<int> provider = store.providerOf(package);
    int at = -1;
    // This finds the combo row whose data equals the package's provider, so provider 7 in row 2
    // gives at = 2; with no provider, or an id missing from the combo, at stays -1 and the combo
    // shows none.
    for (int i = 0; provider && i < cbSzolg->count(); ++i)
        if (cbSzolg->itemData(i).toInt() == *provider)
            at = i;
    cbSzolg->setCurrentIndex(at);
    for (const PlaceItem& p : store.areasOf(package)) {
        auto* area = new QListWidgetItem(qstr(p.name), lbKorz);
        area->setData(Qt::UserRole, p.id);
    }
    // The order matters: edNameChange enables Delete for any selection, and the next line narrows
    // that with canDeletePackage.
    edNameChange();
    // A provider's only package that serves areas stays.
    btnDel->setEnabled(store.canDeletePackage(package));
}

// With nothing selected, typing the exact name of a listed package selects it; that runs
// lbCsomagClick, which calls this method again, so the early return keeps the rest from running
// twice. Add needs a non-empty name that is not listed. Modify is enabled when the name fits the
// selected package and either the name is new or the dial-in differs. For example, with "A"/"12"
// selected, typing dial-in 13 enables Modify, and 12 again disables it. The item is dereferenced
// only after nameFitsSelected has returned true, which needs a selection.
void TfrmSzolg::edNameChange()
{
    const QString name = typedKey(edName->text());
    const QList<QListWidgetItem*> same = lbCsomag->findItems(name, Qt::MatchExactly);
    if (!lbCsomag->currentItem() && !same.isEmpty()) {
        lbCsomag->setCurrentItem(same.front());
        return;
    }
    const QListWidgetItem* item = lbCsomag->currentItem();
    btnAdd->setEnabled(!name.isEmpty() && same.isEmpty());
    btnDel->setEnabled(item != nullptr);
    btnMod->setEnabled(nameFitsSelected()
                       && (same.isEmpty() || typedKey(edBehiv->text()) != item->data(kDialInRole).toString()));
}

bool TfrmSzolg::nameFitsSelected() const
{
    // A package has a name of its own: the selected one keeps its name or takes one no other has.
    const QListWidgetItem* item = lbCsomag->currentItem();
    const QString name = typedKey(edName->text());
    if (!item || name.isEmpty())
        return false;
    // A match that is the selected item itself passes, so a package may keep its own name.
    for (const QListWidgetItem* same : lbCsomag->findItems(name, Qt::MatchExactly))
        if (same != item)
            return false;
    return true;
}

void TfrmSzolg::btnAddClick()
{
    ServicePackages store(s_.SharedDataPath);
    const std::string name = text(typedKey(edName->text()));
    const std::string dialIn = text(typedKey(edBehiv->text()));
    // Refused before the clone writes anything for the package.
    store.checkPackage(std::nullopt, name, dialIn, chosenProvider());
    // The id is taken before the clone, so the clone and the insert use the same one.
    const int id = store.nextPackageId();
    if (CloneDialog)
        CloneDialog(id);
    store.insertPackage(right_, id, name, dialIn, chosenProvider());
    // Adding the item and making it current fires currentItemChanged, so lbCsomagClick loads the
    // new package's provider and areas.
    auto* item = new QListWidgetItem(qstr(name), lbCsomag);
    item->setData(Qt::UserRole, id);
    item->setData(kDialInRole, qstr(dialIn));
    lbCsomag->setCurrentItem(item);
}

// The store is written first, and the item then takes the same typed values, so the list shows
// what was stored; Modify stays off until a further edit.
void TfrmSzolg::btnModClick()
{
    QListWidgetItem* item = lbCsomag->currentItem();
    if (!item)
        return;
    const QString name = typedKey(edName->text());
    const QString dialIn = typedKey(edBehiv->text());
    ServicePackages(s_.SharedDataPath)
        .modifyPackage(right_, item->data(Qt::UserRole).toInt(), text(name), text(dialIn), chosenProvider());
    item->setText(name);
    item->setData(kDialInRole, dialIn);
    btnMod->setEnabled(false);
}

// The confirmation names the package and, for the SingleSite setting, every trunk group pricing
// with it; No is the default button.
void TfrmSzolg::btnDelClick()
{
    QListWidgetItem* item = lbCsomag->currentItem();
    if (!item)
        return;
    // The trunk groups that price with the package are named: their calls could not be priced.
    std::string question = szolgWords().text("@cDelConf", s_.LanguageIndex) + "\r\r" + text(item->text());
    const std::vector<std::string> trunks =
        ServicePackages(s_.SharedDataPath).trunkGroupsUsing(item->data(Qt::UserRole).toInt(), s_.SingleSite);
    if (!trunks.empty()) {
        question += "\r\r" + szolgWords().text("@cTrunkUsers", s_.LanguageIndex);
        for (const std::string& t : trunks)
            question += "\r" + t;
    }
    if (notify(question, MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No,
               szolgWords().text("@cDelCapt", s_.LanguageIndex))
        != MsgButton::Yes)
        return;
    // The store is deleted from before the list; with signals blocked, removing the current item
    // does not run lbCsomagClick for a neighbouring item, and the window is left with nothing
    // selected and no areas.
    ServicePackages(s_.SharedDataPath).deletePackage(right_, item->data(Qt::UserRole).toInt());
    const QSignalBlocker block(lbCsomag);
    delete lbCsomag->takeItem(lbCsomag->row(item));
    lbCsomag->setCurrentItem(nullptr);
    lbKorz->clear();
}

// The tariff window gets the user's command rights, not this window's right proof.
void TfrmSzolg::btnPriceClick() { showTariffWindow(s_, rights_, this); }

// During the drag the package was made current with signals blocked, so setCurrentItem fires no
// change here, and lbCsomagClick is called directly to show the package's new areas.
void TfrmSzolg::areaDropped(int place, QListWidgetItem* package)
{
    if (!package)
        return;
    ServicePackages(s_.SharedDataPath).moveArea(right_, place, package->data(Qt::UserRole).toInt());
    lbCsomag->setCurrentItem(package);
    lbCsomagClick();
}

// Every drag event over the package list is consumed, so the list's own drop handling never runs.
// A drag is accepted only when exactly one key comes from lbKorz and the cursor is over a package.
bool TfrmSzolg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != lbCsomag->viewport())
        return QDialog::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QDialog::eventFilter(watched, event);
    // Only an area of this window's area list, and only over a package, which becomes selected
    // meanwhile.
    auto* e = static_cast<QDropEvent*>(event);
    const auto areas = lbKorz->draggedKeys(e->mimeData());
    QListWidgetItem* package = lbCsomag->itemAt(e->position().toPoint());
    if (!areas || areas->size() != 1 || !package) {
        e->ignore();
        return true;
    }
    if (type != QEvent::Drop) {
        // Signals are blocked, so hovering selects the target without reloading the area list
        // being dragged from.
        const QSignalBlocker block(lbCsomag);
        lbCsomag->setCurrentItem(package);
        e->acceptProposedAction();
        return true;
    }
    // The area list is filled again by the drop; the drag removes nothing from it.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    const int place = areas->front().toInt();
    run([this, place, package] { areaDropped(place, package); });
    return true;
}

}  // namespace klv
