/*
 * Edits one web user's rights in two tabs. On the base tab, nine check items map to the bits 256
 * >> i, and itemEnabled greys out items after every change. Switching to the units tab saves the
 * bits and offers only the unit kinds the saved bits allow. The units tab lists one site's units
 * against the user's grants, and each move writes its grants at once in one transaction. Closing
 * the dialog from the base tab saves the bits again.
 */
#include "web/ui/rightsdialog.h"

#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "web/core/rights.h"
#include "web/core/webtables.h"
#include "web/core/webusers.h"
#include "web/ui/namedbutton.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace klv::web {

namespace {

// The code and the name are kept on each item apart from its shown text, because PIN items hide
// their code in what is shown.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Index i of this array stands for bit 256 >> i, so "Pinkódok" at index 5 is bit 8; the unit kinds
// in leaveBasePage index the same array.
const char* const kItems[] = {"Részletezés", "Adminisztráció", "Kimenők hívások", "Bejövő hívások",   "Mellékek",
                              "Pinkódok",    "Költséghelyek",  "Témakódok",       "Fővonal csoportok"};

}  // namespace

// A std::exception is shown to the user and ends only the rest of fn; any other exception passes
// on.
template <class Fn>
void TfrmRights::guarded(Fn fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

TfrmRights::TfrmRights(std::string dataPath, int userId, QWidget* parent)
    : QDialog(parent), dataPath_(std::move(dataPath)), userId_(userId)
{
    setObjectName("frmRights");
    setWindowTitle(QString::fromUtf8("Jogosultságok"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    auto* base = new QWidget(PageControl1);
    chlRights = new QListWidget(base);
    chlRights->setObjectName("chlRights");
    for (const char* text : kItems) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), chlRights);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    btnAllOn = namedButton(base, "btnAllOn", "Mind bekapcsol");
    btnAllOff = namedButton(base, "btnAllOff", "Mind kikapcsol");
    auto* baseButtons = new QHBoxLayout;
    baseButtons->addWidget(btnAllOn);
    baseButtons->addWidget(btnAllOff);
    baseButtons->addStretch(1);
    auto* baseLayout = new QVBoxLayout(base);
    baseLayout->addWidget(chlRights);
    baseLayout->addLayout(baseButtons);
    PageControl1->addTab(base, "Alap");

    auto* units = new QWidget(PageControl1);
    cbKind = new QComboBox(units);
    cbKind->setObjectName("cbKind");
    lblUnits = new QLabel(QString::fromUtf8("Egységek:"), units);
    lbUnits = new QListWidget(units);
    lbUnits->setObjectName("lbUnits");
    lbUnits->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbAllowed = new QListWidget(units);
    lbAllowed->setObjectName("lbAllowed");
    lbAllowed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lblUnitsCount = new QLabel("0", units);
    lblUnitsCount->setObjectName("lblUnitsCount");
    lblAllowedCount = new QLabel("0", units);
    lblAllowedCount->setObjectName("lblAllowedCount");
    btnGrant = namedButton(units, "btnGrant", ">");
    btnRevoke = namedButton(units, "btnRevoke", "<");
    btnGrantAll = namedButton(units, "btnGrantAll", ">>");
    btnRevokeAll = namedButton(units, "btnRevokeAll", "<<");
    edSearch = new QLineEdit(units);
    edSearch->setObjectName("edSearch");
    cbSystem = new QComboBox(units);
    cbSystem->setObjectName("cbSystem");
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton* b : {btnGrant, btnRevoke, btnGrantAll, btnRevokeAll})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* grid = new QGridLayout(units);
    const auto labelFor = [units](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(text), units);
        label->setBuddy(field);
        return label;
    };
    grid->addWidget(labelFor("&Rendszer:", cbSystem), 0, 0);
    grid->addWidget(cbSystem, 0, 1);
    grid->addWidget(cbKind, 0, 2);
    grid->addWidget(lblUnits, 1, 0, 1, 2);
    grid->addWidget(labelFor("&Engedélyezve:", lbAllowed), 1, 3);
    grid->addWidget(lbUnits, 2, 0, 1, 2);
    grid->addLayout(moves, 2, 2);
    grid->addWidget(lbAllowed, 2, 3);
    grid->addWidget(lblUnitsCount, 3, 0);
    grid->addWidget(lblAllowedCount, 3, 3);
    grid->addWidget(labelFor("&Gyorskereső:", edSearch), 4, 0);
    grid->addWidget(edSearch, 4, 1, 1, 3);
    PageControl1->addTab(units, QString::fromUtf8("Egységek"));

    lblUser = new QLabel(this);
    lblUser->setObjectName("lblUser");
    btnOk = namedButton(this, "btnOk", "&Ok");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblUser, 1);
    bottom->addWidget(btnOk);
    layout->addLayout(bottom);
    resize(640, 460);

    connect(chlRights, &QListWidget::itemChanged, this, [this] { applyEnabling(); });
    connect(btnAllOn, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < chlRights->count(); ++i)
            chlRights->item(i)->setCheckState(Qt::Checked);
        applyEnabling();
    });
    connect(btnAllOff, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < chlRights->count(); ++i)
            chlRights->item(i)->setCheckState(Qt::Unchecked);
        applyEnabling();
    });
    // Only entering the units tab saves; going back to the base tab does not.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            leaveBasePage();
    });
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { loadUnits(); });
    connect(cbSystem, &QComboBox::currentIndexChanged, this, [this] { cbSystemChange(); });
    connect(btnGrant, &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(btnRevoke, &QPushButton::clicked, this, [this] { moveSelected(false); });
    connect(btnGrantAll, &QPushButton::clicked, this, [this] { moveAll(true); });
    connect(btnRevokeAll, &QPushButton::clicked, this, [this] { moveAll(false); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    connect(lbUnits, &QListWidget::itemSelectionChanged, this, [this] { updateCounts(); });
    connect(lbAllowed, &QListWidget::itemSelectionChanged, this, [this] { updateCounts(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    // When the user is not found, found_ stays false, every item stays unchecked and done saves
    // nothing.
    guarded([&] {
        Database db(dataPath_);
        singleSite_ = readSingleSite(db);
        sites_ = readSites(db, SiteOrder::ById);
        const auto user = findUser(db, userId_);
        if (!user)
            return;
        found_ = true;
        lblUser->setText(QString::fromStdString(user->name));
        // Blocks itemChanged so applyEnabling is not run once for each item; it runs once at the
        // end of the constructor.
        const QSignalBlocker block(chlRights);
        for (int i = 0; i < chlRights->count(); ++i)
            chlRights->item(i)->setCheckState((user->rights & (256 >> i)) ? Qt::Checked : Qt::Unchecked);
    });
    {
        // Blocked so that filling the combo does not call cbSystemChange before site_ is set.
        const QSignalBlocker block(cbSystem);
        for (const SiteRow& s : sites_)
            cbSystem->addItem(QString::fromStdString(s.name), s.sysId);
    }
    // With no sites, site_ is 0.
    site_ = sites_.empty() ? 0 : sites_.front().sysId;
    applyEnabling();
}

// Sums 256 >> i over the checked items, so items 0 and 2 give 256 | 64 = 320; an item stays
// counted while disabled, because applyEnabling changes only its flags.
int TfrmRights::checkedBits() const
{
    int bits = 0;
    for (int i = 0; i < chlRights->count(); ++i)
        if (chlRights->item(i)->checkState() == Qt::Checked)
            bits |= 256 >> i;
    return bits;
}

void TfrmRights::applyEnabling()
{
    const int bits = checkedBits();
    // setFlags emits itemChanged, which is connected back to this method, so the blocker keeps it
    // from running again.
    const QSignalBlocker block(chlRights);
    for (int i = 0; i < chlRights->count(); ++i) {
        QListWidgetItem* item = chlRights->item(i);
        item->setFlags(itemEnabled(i, bits) ? (Qt::ItemIsUserCheckable | Qt::ItemIsEnabled) : Qt::ItemIsUserCheckable);
    }
}

void TfrmRights::leaveBasePage()
{
    guarded([&] {
        Database db(dataPath_);
        // The kinds offered follow the bits that saveRightBits returns, not the raw checks.
        const int bits = saveRightBits(db, userId_, checkedBits());
        const QSignalBlocker block(cbKind);
        cbKind->clear();
        for (int item = kUnitExtension; item <= kUnitTrunkGroup; ++item)
            if (bits & (256 >> item))
                cbKind->addItem(QString::fromUtf8(kItems[item]), item);
    });
    // loadUnits is called directly because the index may already be 0 after the blocked addItem
    // calls, and then no signal is sent.
    cbKind->setCurrentIndex(cbKind->count() > 0 ? 0 : -1);
    loadUnits();
}

void TfrmRights::done(int result)
{
    // done is reached by Ok, Esc and closing alike; from the units tab the bits were saved on
    // entering it and the grants are saved with each move.
    if (PageControl1->currentIndex() == 0 && found_)
        guarded([&] {
            Database db(dataPath_);
            saveRightBits(db, userId_, checkedBits());
        });
    QDialog::done(result);
}

// Gives 0 when no kind is offered, and loadUnits then lists nothing.
int TfrmRights::kind() const { return cbKind->currentIndex() < 0 ? 0 : cbKind->currentData().toInt(); }

std::string TfrmRights::siteFolder() const
{
    Database db(dataPath_);
    // In a multi-site folder, the folder of site_ is looked up through the data database each time
    // this is called.
    return singleSite_ ? dataPath_ : GetSystemDataDir(dataPath_, db, site_);
}

void TfrmRights::addItem(QListWidget* list, const std::string& code, const std::string& name)
{
    // PINs are shown masked as "[****] name"; the real code stays in kCodeRole.
    const QString shown = kind() == kUnitPin ? QString::fromStdString("[****] " + name)
                                             : QString::fromStdString("[" + code + "] " + name);
    auto* item = new QListWidgetItem(shown, list);
    item->setData(kCodeRole, QString::fromStdString(code));
    item->setData(kNameRole, QString::fromStdString(name));
}

void TfrmRights::loadUnits()
{
    lbUnits->clear();
    lbAllowed->clear();
    lblUnits->setText(cbKind->currentIndex() < 0 ? QString::fromUtf8("Egységek:") : cbKind->currentText() + ":");
    const int k = kind();
    if (k != 0)
        guarded([&] {
            Database db(dataPath_);
            const std::string folder = siteFolder();
            Database site(folder);
            std::vector<UnitEntry> left = siteUnits(site, k);
            // Each granted code that the site still has is taken out of the left list, so a unit
            // appears in only one list.
            for (const std::string& code : grantedUnits(db, userId_, k, site_)) {
                const auto it =
                    std::find_if(left.begin(), left.end(), [&](const UnitEntry& u) { return u.code == code; });
                if (it != left.end()) {
                    addItem(lbAllowed, it->code, it->name);
                    left.erase(it);
                } else {
                    // A grant whose unit the site no longer has is shown with its code as its
                    // name, so it can still be revoked.
                    addItem(lbAllowed, code, code);
                }
            }
            for (const UnitEntry& u : left)
                addItem(lbUnits, u.code, u.name);
        });
    // Both lists are sorted by shown text, that is by "[code] name", or by name for masked PINs.
    lbUnits->sortItems();
    lbAllowed->sortItems();
    updateCounts();
}

void TfrmRights::updateCounts()
{
    // The labels show how many items are selected, while the buttons depend on how many items a
    // list holds.
    lblUnitsCount->setText(QString::number(lbUnits->selectedItems().size()));
    lblAllowedCount->setText(QString::number(lbAllowed->selectedItems().size()));
    btnGrant->setEnabled(lbUnits->count() > 0);
    btnGrantAll->setEnabled(lbUnits->count() > 0);
    btnRevoke->setEnabled(lbAllowed->count() > 0);
    btnRevokeAll->setEnabled(lbAllowed->count() > 0);
}

void TfrmRights::moveSelected(bool grant)
{
    QListWidget* from = grant ? lbUnits : lbAllowed;
    QListWidget* to = grant ? lbAllowed : lbUnits;
    const QList<QListWidgetItem*> chosen = from->selectedItems();
    if (chosen.isEmpty())
        return;
    // Remembers the topmost chosen row so the selection can stay there: taking rows 2 and 5 from
    // six items leaves four, and row 2 becomes current.
    int first = from->count();
    for (QListWidgetItem* item : chosen)
        first = std::min(first, from->row(item));
    guarded([&] {
        Database db(dataPath_);
        // All the chosen grants or revokes are written in one transaction, and the items move only
        // after the commit, so if it throws the lists stay as they were.
        Transaction tx(db);
        for (QListWidgetItem* item : chosen) {
            const std::string code = item->data(kCodeRole).toString().toStdString();
            if (grant)
                grantUnit(db, userId_, kind(), code, site_);
            else
                revokeUnit(db, userId_, kind(), code, site_);
        }
        tx.commit();
        for (QListWidgetItem* item : chosen)
            to->addItem(from->takeItem(from->row(item)));
    });
    to->sortItems();
    from->clearSelection();
    // When the top chosen row was the last one, the current row is clamped to the new last row.
    if (from->count() > 0)
        from->setCurrentRow(std::min(first, from->count() - 1));
    updateCounts();
}

void TfrmRights::moveAll(bool grant)
{
    QListWidget* from = grant ? lbUnits : lbAllowed;
    for (int i = 0; i < from->count(); ++i)
        from->item(i)->setSelected(true);
    moveSelected(grant);
}

void TfrmRights::edSearchChange()
{
    const QString text = edSearch->text();
    // Matching is a case-sensitive prefix test on code or name in both lists; empty text only
    // clears the selections.
    for (QListWidget* list : {lbUnits, lbAllowed}) {
        list->clearSelection();
        if (text.isEmpty())
            continue;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(kCodeRole).toString().startsWith(text)
                || item->data(kNameRole).toString().startsWith(text)) {
                item->setSelected(true);
                list->setCurrentItem(item, QItemSelectionModel::Select);
            }
        }
    }
    updateCounts();
}

void TfrmRights::cbSystemChange()
{
    // A single-site folder has no site to switch to.
    if (singleSite_ || cbSystem->currentIndex() < 0)
        return;
    site_ = cbSystem->currentData().toInt();
    loadUnits();
}

}  // namespace klv::web
