/*
 * A modal dialog that keeps the register of mobile devices. The constructor opens the site
 * database through DeviceRegister, loads the extension and PIN owner lists and every device. Each
 * device is copied into devices_, and its list item stores its index there under kDeviceRole, so
 * deviceOf maps a row back to its device. Choosing a row fills the edit panel. New, Modify and
 * Delete write through the register with the MobEszk right, then update devices_ and the list.
 * filling_ marks changes the code makes itself, so the edit handlers leave the buttons alone.
 */
#include "main/ui/mobile/deviceregisterwindow.h"

#include "main/core/settings/mainsettings.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace klv {

namespace {

// The item data role that stores a device's index into devices_.
constexpr int kDeviceRole = Qt::UserRole + 1;

using Columns = std::vector<std::pair<int, QString>>;

// A list whose rows show texts at fixed character positions: (position in widths of "9", text),
// each row's columns given by the function.
class ColumnsDelegate : public QStyledItemDelegate {
public:
    // The columns function is called on every paint and size query, so a row always shows its
    // device's current data.
    ColumnsDelegate(std::function<Columns(int row)> columns, QObject* parent)
        : QStyledItemDelegate(parent), columns_(std::move(columns))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The style draws only the row's background and selection panel; the texts are drawn below
        // at their own positions.
        if (QStyle* style = o.widget ? o.widget->style() : nullptr)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, o.widget);
        // Positions are counted in widths of '9'. With a 7 pixel '9', column 15 starts 15 * 7 + 2
        // = 107 pixels from the row's left edge.
        const int nine = o.fontMetrics.horizontalAdvance(QLatin1Char('9'));
        painter->save();
        // The pen follows the selection, so the texts stay readable on the highlight.
        painter->setPen(o.state & QStyle::State_Selected ? o.palette.highlightedText().color()
                                                         : o.palette.text().color());
        for (const auto& [position, text] : columns_(index.row()))
            painter->drawText(o.rect.adjusted(position * nine + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }
    // As wide as what paint draws, so that the list scrolls to a long name's end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int nine = option.fontMetrics.horizontalAdvance(QLatin1Char('9'));
        int width = 0;
        for (const auto& [position, text] : columns_(index.row()))
            width = std::max(width, position * nine + 2 + option.fontMetrics.horizontalAdvance(text));
        size.setWidth(std::max(size.width(), width + 4));
        return size;
    }

private:
    std::function<Columns(int row)> columns_;
};

}  // namespace

TfrmMobEszkoz::TfrmMobEszkoz(MainSettings& settings, RightProof<rights::MobEszk> proof, QWidget* parent)
    : QDialog(parent), s_(settings), right_(proof)
{
    setObjectName("frmMobEszkoz");
    setWindowTitle(QStringLiteral("Mobil eszközök"));
    setModal(true);
    auto named = []<class W>(W* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("Fájl"));
    mnuRefresh = file->addAction(QStringLiteral("Eszközfrissítés híváslistából"));
    mnuRefresh->setObjectName("mnuRefresh");

    lbEszkoz = named(new QListWidget(this), "lbEszkoz");
    // The item's own text holds only the number, which edHivoszamChange compares against. The
    // owner's kind and code at 15 and its name at 27 are drawn by the delegate.
    lbEszkoz->setItemDelegate(new ColumnsDelegate(
        [this](int row) -> Columns {
            const mobile::Device& d = deviceOf(lbEszkoz->item(row));
            // ownerText looks the owner up in the extension or the PIN list, whichever the
            // device's pinOwner picks.
            const mobile::OwnerText owner = mobile::ownerText(d, ownersOf(d.pinOwner));
            return {{0, qs(d.number)}, {15, qs(owner.kindAndCode)}, {27, qs(owner.name)}};
        },
        lbEszkoz));
    cbTulaj = named(new QComboBox(this), "cbTulaj");
    // The popup rows index the owner list of the checked radio button, in the order fillOwners
    // added them. A row outside that list draws nothing.
    cbTulaj->setItemDelegate(new ColumnsDelegate(
        [this](int row) -> Columns {
            const auto& owners = ownersOf(rbPin->isChecked());
            if (row < 0 || static_cast<size_t>(row) >= owners.size())
                return {};
            return {{0, qs(owners[static_cast<size_t>(row)].code)}, {12, qs(owners[static_cast<size_t>(row)].name)}};
        },
        cbTulaj));
    edHivoszam = named(new QLineEdit(this), "edHivoszam");
    edHivoszam->setMaxLength(25);
    chkSzamlaz = named(new QCheckBox(QStringLiteral("&Számlázandó"), this), "chkSzamlaz");
    rgRelation = named(new QGroupBox(QStringLiteral("&Hozzárendelés"), this), "rgRelation");
    rbExtension = named(new QRadioButton(QStringLiteral("Mellékhez"), rgRelation), "rbExtension");
    rbPin = named(new QRadioButton(QStringLiteral("Pinkódhoz"), rgRelation), "rbPin");
    auto* relation = new QHBoxLayout(rgRelation);
    relation->addWidget(rbExtension);
    relation->addWidget(rbPin);
    btnNew = named(new QPushButton(QStringLiteral("&Új"), this), "btnNew");
    btnDelete = named(new QPushButton(QStringLiteral("Tö&rlés"), this), "btnDelete");
    btnModif = named(new QPushButton(QStringLiteral("&Módosítás"), this), "btnModif");
    btnOk = named(new QPushButton(QStringLiteral("&Ok"), this), "btnOk");
    // All three buttons start off. lbEszkozClick and edHivoszamChange turn them on for a chosen
    // device or for a new number.
    btnNew->setEnabled(false);
    btnDelete->setEnabled(false);
    btnModif->setEnabled(false);

    auto* owner = new QLabel(QStringLiteral("&Tulajdonos"), this);
    owner->setBuddy(cbTulaj);
    auto* number = new QLabel(QStringLiteral("&Hívószám"), this);
    number->setBuddy(edHivoszam);
    auto* right = new QVBoxLayout;
    right->addWidget(rgRelation);
    right->addWidget(owner);
    right->addWidget(cbTulaj);
    right->addWidget(number);
    right->addWidget(edHivoszam);
    right->addWidget(chkSzamlaz);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnModif);
    buttons->addWidget(btnDelete);
    right->addLayout(buttons);
    right->addStretch(1);
    right->addWidget(btnOk, 0, Qt::AlignRight);
    auto* body = new QHBoxLayout;
    body->addWidget(lbEszkoz, 1);
    body->addLayout(right, 1);  // the right-hand panel takes half of the width
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(body);
    resize(760, 420);

    // itemClicked comes only from the mouse; the event filter covers moves made with the keyboard.
    connect(lbEszkoz, &QListWidget::itemClicked, this, [this] { run([this] { lbEszkozClick(); }); });
    lbEszkoz->installEventFilter(this);
    connect(rbExtension, &QRadioButton::clicked, this, [this] { run([this] { rgRelationClick(); }); });
    connect(rbPin, &QRadioButton::clicked, this, [this] { run([this] { rgRelationClick(); }); });
    connect(edHivoszam, &QLineEdit::textChanged, this, [this] { run([this] { edHivoszamChange(); }); });
    // A changed owner or billing flag enables Modify only while a device is chosen and the code is
    // not refilling the panel.
    auto modifiable = [this] {
        if (!filling_ && lbEszkoz->currentItem())
            btnModif->setEnabled(true);
    };
    connect(cbTulaj, &QComboBox::activated, this, modifiable);
    connect(chkSzamlaz, &QCheckBox::clicked, this, modifiable);
    connect(btnNew, &QPushButton::clicked, this, [this] { run([this] { btnNewClick(); }); });
    connect(btnModif, &QPushButton::clicked, this, [this] { run([this] { btnModifClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this] { btnDeleteClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(mnuRefresh, &QAction::triggered, this, [this] { run([this] { mnuRefreshClick(); }); });

    // db_ is created before register_ and is declared before it, so the database is destroyed
    // after the register.
    run([this] {
        db_ = std::make_unique<Database>(s_.SiteDataPath);
        register_ = std::make_unique<mobile::DeviceRegister>(*db_);
        extensions_ = register_->owners(false);
        pins_ = register_->owners(true);
        for (const mobile::Device& d : register_->devices())
            addItem(d);
    });
    // Extension is the preset relation. An index of -1 leaves the owner combo with nothing chosen.
    rbExtension->setChecked(true);
    fillOwners(false, -1);
}

TfrmMobEszkoz::~TfrmMobEszkoz() = default;

void TfrmMobEszkoz::run(const std::function<void()>& handler) { runShowingErrors(handler); }

const mobile::Device& TfrmMobEszkoz::deviceOf(const QListWidgetItem* item) const
{
    // The stored index is used, not the row, so deleting a row leaves every other item pointing at
    // its own device.
    const auto at = item->data(kDeviceRole).toULongLong();
    return *devices_.at(static_cast<size_t>(at));
}

QListWidgetItem* TfrmMobEszkoz::addItem(const mobile::Device& device)
{
    // Devices are held through unique_ptr, so their addresses stay fixed as the vector grows and
    // references from deviceOf stay valid.
    devices_.push_back(std::make_unique<mobile::Device>(device));
    auto* item = new QListWidgetItem(qs(device.number), lbEszkoz);
    // The index is that of the slot just pushed. devices_ is only appended to, so an index stays
    // valid after rows are deleted.
    item->setData(kDeviceRole, static_cast<qulonglong>(devices_.size() - 1));
    return item;
}

bool TfrmMobEszkoz::pinChosen() const { return rbPin->isChecked(); }

void TfrmMobEszkoz::fillOwners(bool pin, int selected)
{
    // filling_ brackets the refill, so the handlers that read it treat the refill as the code's
    // own change.
    filling_ = true;
    cbTulaj->clear();
    for (const mobile::Owner& o : ownersOf(pin))
        cbTulaj->addItem(qs(o.code));
    cbTulaj->setCurrentIndex(selected);
    filling_ = false;
}

bool TfrmMobEszkoz::eventFilter(QObject* watched, QEvent* event)
{
    // A row reached with the arrow keys is chosen as a clicked one is.
    if (watched == lbEszkoz && event->type() == QEvent::KeyPress)
        keyRow_ = lbEszkoz->currentRow();
    // The row is read at key-down and compared at key-up. A Down arrow pressed on row 2 stores 2,
    // finds 3 on release and fills the panel for row 3.
    if (watched == lbEszkoz && event->type() == QEvent::KeyRelease && lbEszkoz->currentRow() != keyRow_) {
        keyRow_ = lbEszkoz->currentRow();
        run([this] { lbEszkozClick(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMobEszkoz::lbEszkozClick()
{
    QListWidgetItem* item = lbEszkoz->currentItem();
    if (!item)
        return;
    const mobile::Device& d = deviceOf(item);
    // filling_ is set before the number is written, so edHivoszamChange ignores that write and New
    // stays off.
    filling_ = true;
    btnDelete->setEnabled(true);
    edHivoszam->setText(qs(d.number));
    (d.pinOwner ? rbPin : rbExtension)->setChecked(true);
    const int at = mobile::ownerIndex(ownersOf(d.pinOwner), d.owner);
    // An owner code not found in the list falls back to the first entry. fillOwners clears
    // filling_, so the next line sets it again before the checkbox.
    fillOwners(d.pinOwner, at < 0 ? 0 : at);
    filling_ = true;
    chkSzamlaz->setChecked(d.billable);
    filling_ = false;
    btnModif->setEnabled(true);
    btnNew->setEnabled(false);
}

void TfrmMobEszkoz::rgRelationClick()
{
    btnModif->setEnabled(true);
    // Switching the relation clears the owner choice, because the owner codes belong to the other
    // list.
    fillOwners(pinChosen(), -1);
}

void TfrmMobEszkoz::edHivoszamChange()
{
    if (filling_)
        return;
    const QString number = edHivoszam->text().trimmed();
    bool known = false;
    for (int i = 0; i < lbEszkoz->count() && !known; ++i)
        known = lbEszkoz->item(i)->text().compare(number, Qt::CaseInsensitive) == 0;
    btnNew->setEnabled(!number.isEmpty() && !known);
    if (lbEszkoz->currentItem())
        btnModif->setEnabled(true);
}

mobile::Device TfrmMobEszkoz::editedDevice(bool forModify) const
{
    mobile::Device d;
    const int at = cbTulaj->currentIndex();
    const auto& owners = ownersOf(pinChosen());
    // Index 0 gives an owner only for a new device; on modify, index 0 and -1 both leave the owner
    // empty. Example: with the first owner chosen, New stores that owner's code, while Modify
    // stores an empty owner.
    if (at > 0 || (at == 0 && !forModify))
        d.owner = owners[static_cast<size_t>(at)].code;
    d.number = edHivoszam->text().trimmed().toStdString();
    d.billable = chkSzamlaz->isChecked();
    d.pinOwner = pinChosen();
    return d;
}

void TfrmMobEszkoz::btnNewClick()
{
    // The button goes off first, so a second click cannot insert the same device again.
    // edHivoszamChange turns it back on on the next edit.
    btnNew->setEnabled(false);
    const mobile::Device d = editedDevice(false);
    if (d.number.empty())
        return;
    register_->insert(right_, d);
    // The new row becomes current, so the panel's values now belong to a listed device.
    lbEszkoz->setCurrentItem(addItem(d));
}

void TfrmMobEszkoz::btnModifClick()
{
    btnModif->setEnabled(false);
    QListWidgetItem* item = lbEszkoz->currentItem();
    if (!item)
        return;
    // A writable reference, so the copy in devices_ is changed in place and the delegate paints
    // the new owner.
    mobile::Device& d = *devices_.at(static_cast<size_t>(item->data(kDeviceRole).toULongLong()));
    const std::string oldNumber = d.number;
    const mobile::Device changed = editedDevice(true);
    // The register is given the number the device had before the edit, as well as the changed
    // device.
    register_->update(right_, oldNumber, changed);
    // The local copy changes only after update returns, so a failed write leaves the list as it
    // was.
    d = changed;
    item->setText(qs(d.number));
    // The owner columns are painted by the delegate from devices_, so the view repaints even when
    // the number text is unchanged.
    lbEszkoz->update();
}

void TfrmMobEszkoz::btnDeleteClick()
{
    btnDelete->setEnabled(false);
    QListWidgetItem* item = lbEszkoz->currentItem();
    if (!item)
        return;
    register_->remove(right_, deviceOf(item).number);
    // Deleting the item removes the row; its slot in devices_ stays, so the other rows' indexes
    // are unaffected.
    delete item;
}

void TfrmMobEszkoz::mnuRefreshClick()
{
    BusyCursor busy;
    std::vector<mobile::Device> known;
    // Every listed device is passed as known, and each device registerFromBills returns is added
    // as a new row.
    for (int i = 0; i < lbEszkoz->count(); ++i)
        known.push_back(deviceOf(lbEszkoz->item(i)));
    for (const mobile::Device& d : register_->registerFromBills(right_, known))
        addItem(d);
}

}  // namespace klv
