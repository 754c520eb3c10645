/*
 * Edits the area codes of a service package. The tree shows code lines with their place, shown
 * place and tariff, filtered by category and sorted by the chosen order. Three editable combos add
 * a line, edit the selected lines or delete them through PackageCodes. FillList reloads lines_,
 * and each tree item keeps its index into lines_ under Qt::UserRole, which the other methods use
 * to get back the line; an index holds only until the next FillList. lastCode_ keeps the last
 * clicked code so that reloads reselect it. changes_ records which combos the user changed, is
 * passed to edit, and is then cleared.
 */
#include "main/ui/masterdata/packagecodewindow.h"

#include "main/core/masterdata/servicepackages.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/codewindow.h"
#include "main/ui/masterdata/placewindow.h"
#include "main/ui/masterdata/tariffwindow.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/gui/busycursor.h"
#include "platform/rules/refusalwords.h"
#include "platform/words/wordtable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace klv {

const WordTable& kodokWords()
{
    static const WordTable table = withRefusalWords({
        {"%Form%", "Távhívó kódok", "Area codes", ""},
        {"lblcbSzolg", "&Csomagok:", "&Price packages:", ""},
        {"lblcbKateg", "Ka&tegória:", "Ca&tegory:", ""},
        {"lbledSearch", "&Gyorskeresés:", "&Quicksearch", ""},
        {"btnKod", "&Kódszerint", "by &Code", ""},
        {"btnNev", "&Névszerint", "by &Name", ""},
        {"btnPrk", "Dí&j szerint", "by &Price", ""},
        {"lblcbNev1", "&Megnevezés", "&Name:", ""},
        {"lblcbNev2", "Mó&dosított:", "&Rename:", ""},
        {"lblcbPrKod", "&Díjtábla:", "&Pricetable", ""},
        {"btnNew", "&Felvesz", "&New", ""},
        {"btnEdit", "&Módosít", "&Edit", ""},
        {"btnDel", "&Töröl", "&Delete", ""},
        {"btnHely", "Helynevek kezelése", "Manage area names", ""},
        {"btnDij", "Díjtáblák kezelése", "Manage prices", ""},
        {"btnKodMan", "Kód karbantartás", "Prefix management", ""},
        {"btnClose", "&Ok", "&Ok", ""},
        {"@cKateg", "Mind\nHelyi\nTávolsági (06)\nNemzetközi (00)", "All\nLocal\nNational\nInternational", ""},
        {"@cHeads", "Kódok\nMegnevezés\nMódosított név\nDíjtábla", "Codes\nName\nRename\nPricetable", ""},
        {"@cNoPlace", "Nincs megadva helységnév !", "No area name given !", ""},
    });
    return table;
}

TfrmKodok::TfrmKodok(MainSettings& settings, CommandRights rights, RightProof<rights::TavKod> right, QWidget* parent)
    : QDialog(parent), s_(settings), rights_(std::move(rights)), right_(right)
{
    setObjectName("frmKodok");
    setModal(true);
    cbSzolg = makeNamed<QComboBox>(this, "cbSzolg");
    cbKateg = makeNamed<QComboBox>(this, "cbKateg");
    // The index of this combo is cast to CodeKind in FillList, so the order of these lines
    // matters.
    cbKateg->addItems(kodokWords().qtext("@cKateg", s_.LanguageIndex).split('\n'));
    edSearch = makeNamed<QLineEdit>(this, "edSearch");
    btnKod = makeNamed<QPushButton>(this, "btnKod");
    btnNev = makeNamed<QPushButton>(this, "btnNev");
    btnPrk = makeNamed<QPushButton>(this, "btnPrk");
    order_ = new QButtonGroup(this);
    order_->setExclusive(true);
    int id = 0;
    for (QPushButton* b : {btnKod, btnNev, btnPrk}) {
        b->setCheckable(true);
        // Ids 0, 1 and 2 are cast to PackageCodeOrder in FillList, so the order of the buttons
        // matters.
        order_->addButton(b, id++);
    }
    btnKod->setChecked(true);
    lbKodok = makeNamed<QTreeWidget>(this, "lbKodok");
    lbKodok->setColumnCount(4);
    lbKodok->setHeaderLabels(kodokWords().qtext("@cHeads", s_.LanguageIndex).split('\n'));
    lbKodok->setRootIsDecorated(false);
    // Several lines can be selected at once for Edit and Delete.
    lbKodok->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbKodok->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Lets eventFilter move typed letters into the quick search.
    lbKodok->installEventFilter(this);
    cbNev1 = makeNamed<QComboBox>(this, "cbNev1");
    cbNev2 = makeNamed<QComboBox>(this, "cbNev2");
    cbPrKod = makeNamed<QComboBox>(this, "cbPrKod");
    for (QComboBox* c : {cbNev1, cbNev2, cbPrKod}) {
        c->setEditable(true);
        // NoInsert keeps typed text as edit text without adding entries to the combo.
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    run([this] {
        for (QComboBox* c : {cbNev1, cbNev2})
            limitToColumn(c->lineEdit(), s_.SharedDataPath, "helynev.db", "Hely");
    });
    btnNew = makeNamed<QPushButton>(this, "btnNew");
    btnEdit = makeNamed<QPushButton>(this, "btnEdit");
    btnDel = makeNamed<QPushButton>(this, "btnDel");
    btnHely = makeNamed<QPushButton>(this, "btnHely");
    btnDij = makeNamed<QPushButton>(this, "btnDij");
    btnKodMan = makeNamed<QPushButton>(this, "btnKodMan");
    btnClose = makeNamed<QPushButton>(this, "btnClose");

    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(cbSzolg));
    top->addWidget(cbSzolg, 1);
    top->addWidget(labelFor(cbKateg));
    top->addWidget(cbKateg);
    top->addWidget(labelFor(edSearch));
    top->addWidget(edSearch);
    auto* orders = new QHBoxLayout;
    for (QPushButton* b : {btnKod, btnNev, btnPrk})
        orders->addWidget(b);
    orders->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(labelFor(cbNev1), cbNev1);
    form->addRow(labelFor(cbNev2), cbNev2);
    form->addRow(labelFor(cbPrKod), cbPrKod);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnNew, btnEdit, btnDel})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {btnHely, btnDij, btnKodMan, btnClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(orders);
    layout->addWidget(lbKodok, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(900, 600);
    kodokWords().apply(this, s_.LanguageIndex);

    connect(cbSzolg, &QComboBox::activated, this, [this] { run([this] { FillList(); }); });
    connect(cbKateg, &QComboBox::activated, this, [this] { run([this] { FillList(); }); });
    connect(order_, &QButtonGroup::idClicked, this, [this] { run([this] { FillList(); }); });
    connect(lbKodok, &QTreeWidget::itemClicked, this, [this] { lbKodokClick(); });
    for (QComboBox* c : {cbNev1, cbNev2, cbPrKod})
        connect(c, &QComboBox::editTextChanged, this, [this, c] { comboChange(c); });
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { run([this] { btnEditClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { run([this] { btnDelClick(); }); });
    connect(btnHely, &QPushButton::clicked, this, [this] { run([this] { btnHelyClick(); }); });
    connect(btnDij, &QPushButton::clicked, this, [this] { run([this] { btnDijClick(); }); });
    // The tariff button is enabled only when the rights allow the path frmKodok/btnDij.
    run([this] { btnDij->setEnabled(rights_.allowsPath("frmKodok", "btnDij")); });
    connect(btnKodMan, &QPushButton::clicked, this, [this] { run([this] { btnKodManClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    // Runs in the constructor, so the list is filled before the window is first shown.
    run([this] { FormCreate(); });
}

void TfrmKodok::run(const std::function<void()>& handler) { runGuarded(kodokWords(), s_.LanguageIndex, handler); }

void TfrmKodok::FormCreate()
{
    int chosen = 0;
    for (const ServicePackage& p : ServicePackages(s_.SharedDataPath).packages()) {
        cbSzolg->addItem(qstr(p.name), p.id);
        // The package whose id equals s_.SysDefSzolg is chosen, otherwise the first one. With no
        // packages the index is -1 and the tree is disabled.
        if (p.id == s_.SysDefSzolg)
            chosen = cbSzolg->count() - 1;
    }
    cbSzolg->setCurrentIndex(cbSzolg->count() ? chosen : -1);
    lbKodok->setEnabled(cbSzolg->count() > 0);
    cbKateg->setCurrentIndex(0);
    fillNames();
    FillList();
    fillTariffs();
}

// 0 when no package is chosen.
int TfrmKodok::package() const { return cbSzolg->currentIndex() >= 0 ? cbSzolg->currentData().toInt() : 0; }

void TfrmKodok::fillNames()
{
    const PackageCodes store(s_.SharedDataPath);
    // Signals are blocked so that refilling does not count as a user change in comboChange. The
    // typed texts are saved and put back after the clear.
    const QSignalBlocker b1(cbNev1), b2(cbNev2);
    const QString t1 = cbNev1->currentText(), t2 = cbNev2->currentText();
    cbNev1->clear();
    for (const std::string& n : store.codePlaceNames())
        cbNev1->addItem(qstr(n));
    cbNev2->clear();
    for (const std::string& n : store.placeNames())
        cbNev2->addItem(qstr(n));
    // Index -1 followed by setEditText keeps the typed text without selecting any entry.
    cbNev1->setCurrentIndex(-1);
    cbNev2->setCurrentIndex(-1);
    cbNev1->setEditText(t1);
    cbNev2->setEditText(t2);
}

void TfrmKodok::fillTariffs()
{
    const QSignalBlocker block(cbPrKod);
    // Combo rows follow the order of tariffs_, which chosenTariff and lbKodokClick rely on.
    tariffs_ = PackageCodes(s_.SharedDataPath).tariffs();
    cbPrKod->clear();
    for (const TariffChoice& t : tariffs_)
        cbPrKod->addItem(qstr(t.text()));
    cbPrKod->setCurrentIndex(-1);
}

void TfrmKodok::FillList()
{
    // With no package chosen, the tree keeps its old content.
    if (cbSzolg->currentIndex() < 0)
        return;
    lines_ = PackageCodes(s_.SharedDataPath)
                 .lines(package(), static_cast<CodeKind>(std::max(cbKateg->currentIndex(), 0)),
                        static_cast<PackageCodeOrder>(std::max(order_->checkedId(), 0)));
    const QSignalBlocker block(lbKodok);
    lbKodok->clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
        const PackageCodeLine& l = lines_[i];
        auto* item = new QTreeWidgetItem(lbKodok, {qstr(l.code), qstr(l.place), qstr(l.shownPlace), qstr(l.tariff)});
        // The index into lines_ that every other method uses to reach the line behind an item.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    // A reload loses the selection, so every button that needs one is turned off.
    for (QPushButton* b : {btnNew, btnEdit, btnDel})
        b->setEnabled(false);
    if (!lastCode_.empty())
        searchCode(false);
}

// With `exact`, compares the code column with lastCode_. Otherwise it looks for lastCode_ as a
// case-insensitive substring of the line's text. The first match from the top is made current and
// centred, and nothing changes when none matches.
void TfrmKodok::searchCode(bool exact)
{
    const QString code = qstr(lastCode_);
    for (int i = 0; i < lbKodok->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lbKodok->topLevelItem(i);
        const PackageCodeLine& l = lines_[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())];
        if (exact ? item->text(0) == code : qstr(l.text()).contains(code, Qt::CaseInsensitive)) {
            lbKodok->setCurrentItem(item);
            lbKodok->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

std::vector<PackageCodeLine> TfrmKodok::selectedLines() const
{
    std::vector<std::pair<int, PackageCodeLine>> chosen;
    // selectedItems does not follow the tree's order, so the rows are sorted to hand the lines
    // over in shown order.
    for (QTreeWidgetItem* item : lbKodok->selectedItems())
        chosen.emplace_back(lbKodok->indexOfTopLevelItem(item),
                            lines_[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())]);
    std::sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PackageCodeLine> out;
    for (auto& c : chosen)
        out.push_back(std::move(c.second));
    return out;
}

void TfrmKodok::lbKodokClick()
{
    const QTreeWidgetItem* item = lbKodok->currentItem();
    if (!item)
        return;
    const PackageCodeLine& l = lines_[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())];
    lastCode_ = l.code;
    // Signals are blocked, so setting the combos from the line leaves changes_ untouched. A name
    // that is not in a combo gives index -1 and clears it.
    const QSignalBlocker b1(cbNev1), b2(cbNev2), b3(cbPrKod);
    cbNev1->setCurrentIndex(cbNev1->findText(qstr(l.place), Qt::MatchExactly));
    cbNev2->setCurrentIndex(cbNev2->findText(qstr(l.shownPlace), Qt::MatchExactly));
    int tariff = -1;
    // The tariff row is the first with the same package and description as the line.
    for (size_t i = 0; i < tariffs_.size() && tariff < 0; ++i)
        if (tariffs_[i].package == l.tariffPackage && tariffs_[i].desr == l.tariff)
            tariff = static_cast<int>(i);
    cbPrKod->setCurrentIndex(tariff);
    btnEdit->setEnabled(tariff < 0);
    btnNew->setEnabled(false);
    btnDel->setEnabled(true);
}

void TfrmKodok::comboChange(QComboBox* combo)
{
    // Example: typing a place that no loaded line has enables New. Typing one that an existing
    // line uses, or an empty name, disables it.
    const QString place = typedKey(cbNev1->currentText());
    bool listed = false;
    for (const PackageCodeLine& l : lines_)
        listed = listed || qstr(l.place) == place;
    btnNew->setEnabled(!place.isEmpty() && !listed);
    btnEdit->setEnabled(true);
    // The window fills the combos with their signals blocked: a change that arrives is the user's.
    if (combo == cbNev1)
        changes_.name = true;
    else if (combo == cbNev2)
        changes_.shownName = true;
    else
        changes_.tariff = true;
}

std::optional<TariffChoice> TfrmKodok::chosenTariff() const
{
    // The tariff is found by the combo's text. Typed text that matches no row gives nullopt, which
    // add and edit receive as no tariff.
    const int i = cbPrKod->findText(cbPrKod->currentText(), Qt::MatchExactly);
    if (i < 0 || i >= static_cast<int>(tariffs_.size()))
        return std::nullopt;
    return tariffs_[static_cast<size_t>(i)];
}

void TfrmKodok::btnNewClick()
{
    PackageCodes(s_.SharedDataPath)
        .add(right_, package(), text(typedKey(cbNev1->currentText())), text(typedKey(cbNev2->currentText())),
             chosenTariff());
    fillNames();
    FillList();
    // After the reload, the exact search looks up lastCode_, the code last clicked.
    searchCode(true);
}

void TfrmKodok::btnEditClick()
{
    const std::vector<PackageCodeLine> chosen = selectedLines();
    if (chosen.empty())
        return;
    {
        // The busy cursor lasts only as long as the edit call.
        BusyCursor cursor;
        PackageCodes(s_.SharedDataPath)
            .edit(right_, package(), chosen, changes_, text(typedKey(cbNev1->currentText())),
                  text(typedKey(cbNev2->currentText())), chosenTariff());
    }
    // Cleared so that the next edit carries only the combos changed after this one.
    changes_ = {};
    fillNames();
    FillList();
    searchCode(true);
}

void TfrmKodok::btnDelClick()
{
    const std::vector<PackageCodeLine> chosen = selectedLines();
    if (chosen.empty())
        return;
    std::vector<std::string> codes;
    for (const PackageCodeLine& l : chosen)
        codes.push_back(l.code);
    PackageCodes(s_.SharedDataPath).remove(right_, package(), codes);
    // The deleted items are removed from the tree without a FillList. The remaining items keep
    // their indexes into lines_, which stay valid.
    for (QTreeWidgetItem* item : lbKodok->selectedItems())
        delete item;
}

void TfrmKodok::btnHelyClick()
{
    {
        // The inner scope destroys the window before the place names are reloaded.
        TfrmHelynev window(s_, right_, this);
        window.exec();
    }
    fillNames();
}

void TfrmKodok::btnDijClick()
{
    // The tariff combo is refilled only when showTariffWindow returns true.
    if (showTariffWindow(s_, rights_, this))
        fillTariffs();
}

void TfrmKodok::btnKodManClick()
{
    {
        TfrmKodMan window(s_, right_, this);
        window.exec();
    }
    // The list is reloaded because the code window can change the codes, and the last code is then
    // reselected exactly.
    FillList();
    searchCode(true);
    fillNames();
}

void TfrmKodok::edSearchChange()
{
    const QString sought = edSearch->text();
    // An empty search leaves the current item where it is.
    if (sought.isEmpty())
        return;
    for (int i = 0; i < lbKodok->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lbKodok->topLevelItem(i);
        const PackageCodeLine& l = lines_[static_cast<size_t>(item->data(0, Qt::UserRole).toInt())];
        // Each change searches from the top, not from the current item, and the first line whose
        // text contains the search wins.
        if (qstr(l.text()).contains(sought, Qt::CaseInsensitive)) {
            lbKodok->setCurrentItem(item);
            lbKodok->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

bool TfrmKodok::eventFilter(QObject* watched, QEvent* event)
{
    // A letter typed in the list goes on in the quick search.
    if (watched == lbKodok && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Only printable text is taken, so navigation keys still reach the list. Returning true
        // consumes the key, and the focus moves so that later typing goes straight into the search
        // edit.
        if (!t.isEmpty() && t[0].isPrint()) {
            edSearch->setFocus();
            edSearch->setText(edSearch->text() + t);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv
