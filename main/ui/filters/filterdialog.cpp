/*
 * A tabbed filter dialog for call lists. Four pages (extensions or cost centres, trunks, PIN
 * codes, account codes) each pair an available list, loaded from the site database, with a chosen
 * list; entries move between them by buttons or by the arrow keys. Two pages hold called numbers
 * and transfer extensions typed in by hand, and the last holds the period, duration, value, tariff
 * id and call-kind switches. The first showing resets everything and loads the available lists. OK
 * gathers all widgets into a FilterChoice, builds the condition through buildCondition, and
 * accepts only if that succeeds.
 */
#include "main/ui/filters/filterdialog.h"

#include "common/displaytext.h"
#include "main/core/filters/unitlists.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace klv {

namespace {

// With codes set, each entry is cut to its code through entryCode; otherwise the full text is
// kept. Either way the output follows list order, which is sorted for sorted lists.
std::vector<std::string> texts(const QListWidget* list, bool codes)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) {
        const std::string entry = list->item(i)->text().toStdString();
        out.push_back(codes ? filters::entryCode(entry) : entry);
    }
    return out;
}

// The PIN lists: "[code] " at the left, the name at a fixed column; codes masked on request.
class PinEntryDelegate : public QStyledItemDelegate {
public:
    // mask is passed to pinEntryText, both when painting and when sizing.
    PinEntryDelegate(bool mask, QObject* parent) : QStyledItemDelegate(parent), mask_(mask) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The text is cleared before the style draws the item, so the background, selection and
        // focus are painted without the raw entry; the code and the name are then drawn by hand.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString entry = opt.text;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // pinEntryText splits the entry into code and name and masks the code when mask_ is set.
        const filters::PinEntryText shown = filters::pinEntryText(entry.toStdString(), mask_);
        painter->save();
        // The pen follows the selection state, so the text keeps its contrast on the highlight.
        painter->setPen(
            opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = opt.rect;
        // The code starts 2 pixels in and the name at a fixed offset, so names line up however
        // long the codes are.
        painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QString::fromStdString(shown.code) + " ");
        painter->drawText(r.adjusted(nameOffset(opt.fontMetrics), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          QString::fromStdString(shown.name));
        painter->restore();
    }
    // As wide as what paint draws, so that the list scrolls to a long name's end.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const filters::PinEntryText shown =
            filters::pinEntryText(index.data(Qt::DisplayRole).toString().toStdString(), mask_);
        const int drawn =
            nameOffset(option.fontMetrics) + option.fontMetrics.horizontalAdvance(QString::fromStdString(shown.name));
        size.setWidth(std::max(size.width(), drawn + 4));
        return size;
    }

private:
    // The offset is the width of a bracketed twelve-digit code plus 2 pixels, so codes up to that
    // length do not run into the names.
    static int nameOffset(const QFontMetrics& metrics) { return metrics.horizontalAdvance("[999999999999]") + 2; }

    bool mask_;
};

// The order matches page indices 0 to 3 and the prefix array in the constructor. For page 0,
// fillAvailable switches to Extensions when the extension radio button is checked.
constexpr filters::UnitTable kPageTables[] = {filters::UnitTable::CostCentres, filters::UnitTable::Trunks,
                                              filters::UnitTable::Pins, filters::UnitTable::Accounts};

}  // namespace

const WordTable& filterDialogWords()
{
    // Keys without @ match widget and tab object names; the @-keys are the move-button captions,
    // read through text().
    static const WordTable table{
        {"%Form%", "Szűrőfeltételek", "Filter options", ""},
        {"tsUnit", "Mellékek/Ktg.helyek", "Extensions/Departments", ""},
        {"tsCO", "Fővonalak", "CO lines", ""},
        {"tsPin", "Pinkódok", "PIN codes", ""},
        {"tsAcc", "Támakódok", "Account codes", ""},
        {"tsCalled", "Hívott számok", "Called numbers", ""},
        {"tsTrf", "Átadás", "Transfer", ""},
        {"tsOther", "Egyebek", "Others", ""},
        {"rgUnit", "Egység", "Unit", ""},
        {"rbExt", "Mellék", "Extension", ""},
        {"rbCostCentre", "Költséghely", "Department", ""},
        {"@cAdd", "Hozzáad", "Add", ""},
        {"@cRemove", "Elvesz", "Remove", ""},
        {"@cAddAll", "Mind hozzá", "Add all", ""},
        {"@cRemoveAll", "Mind el", "Remove all", ""},
        {"@cSwap", "Fordít", "Swap", ""},
        {"lblCalled", "Hívottszám:", "Called number:", ""},
        {"btnCalledAdd", "Felvesz", "Add", ""},
        {"btnCalledDel", "Töröl", "Delete", ""},
        {"lblTrf", "Mellékszám:", "Extension:", ""},
        {"btnTrfAdd", "Hozzáad", "Add", ""},
        {"btnTrfDel", "Elvesz", "Remove", ""},
        {"lblPeriod", "Időszak:", "Period:", ""},
        {"lblDur", "Időtartam:", "Duration:", ""},
        {"lblValue", "Nettó érték:", "Net value:", ""},
        {"lblDK", "Díjkörzet kód:", "Tariff id:", ""},
        {"cbHiv", "Hivatalos", "Official", ""},
        {"cbMag", "Magán", "Private", ""},
        {"cbIsm", "Ismeretlen", "Unknown", ""},
        {"OKBtn", "&OK", "&OK", "&OK"},
        {"CancelBtn", "&Mégsem", "&Cancel", ""},
        {"btnReset", "&Alaphelyzet", "&Default", ""},
    };
    return table;
}

TFilterform::TFilterform(std::string siteFolder, int language, bool pinMask, QWidget* parent)
    : QDialog(parent), siteFolder_(std::move(siteFolder)), language_(language), pinMask_(pinMask)
{
    setObjectName("Filterform");
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName("PageControl1");
    // The two arrays run in parallel: index i ties together the tab key, the widget-name prefix,
    // the pages_ slot and the kPageTables entry.
    const char* unitPages[] = {"tsUnit", "tsCO", "tsPin", "tsAcc"};
    const char* prefixes[] = {"Unit", "CO", "Pin", "Acc"};
    for (int i = 0; i < 4; ++i) {
        QWidget* page = buildUnitPage(i, prefixes[i]);
        page->setObjectName(unitPages[i]);
        pageControl_->addTab(page, unitPages[i]);
    }
    // These pages name themselves, and each one's object name doubles as the key for its tab
    // caption.
    for (QWidget* page : {buildCalledPage(), buildTransferPage(), buildOtherPage()})
        pageControl_->addTab(page, page->objectName());

    auto* ok = new QPushButton("OKBtn", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    // The button texts start as their keys, and apply replaces them with captions.
    auto* cancel = new QPushButton("CancelBtn", this);
    cancel->setObjectName("CancelBtn");
    auto* reset = new QPushButton("btnReset", this);
    reset->setObjectName("btnReset");
    // OK does not accept directly: OKBtnClick first checks that a condition can be built.
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(reset);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl_, 1);
    layout->addLayout(bottom);

    filterDialogWords().apply(this, language_);
    // Tab captions are looked up by each page's object name.
    for (int i = 0; i < pageControl_->count(); ++i)
        pageControl_->setTabText(
            i, filterDialogWords().qtext(pageControl_->widget(i)->objectName().toStdString(), language_));
    pageControl_->setCurrentIndex(0);
    resize(640, 440);
}

std::string TFilterform::text(std::string_view key) const { return filterDialogWords().text(key, language_); }

QWidget* TFilterform::buildUnitPage(int index, const char* prefix)
{
    auto* page = new QWidget(this);
    // The button handlers keep a reference to this pages_ slot, so pages_ must not be reallocated
    // while the dialog lives.
    UnitPage& p = pages_[index];
    const auto list = [&](const char* kind) {
        auto* l = new QListWidget(page);
        // The names come out as lbUnitAll, lbUnitSel, lbCOAll and so on.
        l->setObjectName(QString("lb%1%2").arg(prefix, kind));
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSortingEnabled(true);
        // The dialog watches both lists for the Left and Right keys.
        l->installEventFilter(this);
        // Only the PIN page, index 2, draws its entries through the masking delegate.
        if (index == 2)
            l->setItemDelegate(new PinEntryDelegate(pinMask_, l));
        // Any insertion or removal, including a reload by fillAvailable, refreshes the enabled
        // state of the buttons.
        connect(l->model(), &QAbstractItemModel::rowsInserted, this, [this] { updateButtons(); });
        connect(l->model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateButtons(); });
        return l;
    };
    p.available = list("All");
    p.chosen = list("Sel");
    const auto button = [&](const char* kind, const char* key, std::function<void()> handler) {
        auto* b = new QPushButton(qs(text(key)), page);
        b->setObjectName(QString("btn%1%2").arg(prefix, kind));
        // After every move the buttons are re-enabled to match the new list sizes.
        connect(b, &QPushButton::clicked, this, [this, handler] {
            handler();
            updateButtons();
        });
        return b;
    };
    p.add = button("Add", "@cAdd", [&p] { moveSelected(p.available, p.chosen); });
    p.remove = button("Remove", "@cRemove", [&p] { moveSelected(p.chosen, p.available); });
    p.addAll = button("AddAll", "@cAddAll", [&p] { moveAll(p.available, p.chosen); });
    p.removeAll = button("RemoveAll", "@cRemoveAll", [&p] { moveAll(p.chosen, p.available); });
    p.swap = button("Swap", "@cSwap", [&p] { swapLists(p.available, p.chosen); });

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {p.add, p.remove, p.addAll, p.removeAll, p.swap})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(p.available, 1);
    lists->addLayout(buttons);
    lists->addWidget(p.chosen, 1);
    auto* layout = new QVBoxLayout(page);
    // Only the first page has the unit switch, and it starts on cost centres.
    if (index == 0) {
        auto* group = new QGroupBox(page);
        group->setObjectName("rgUnit");
        rbExt_ = new QRadioButton(group);
        rbExt_->setObjectName("rbExt");
        rbCostCentre_ = new QRadioButton(group);
        rbCostCentre_->setObjectName("rbCostCentre");
        rbCostCentre_->setChecked(true);
        auto* row = new QHBoxLayout(group);
        row->addWidget(rbExt_);
        row->addWidget(rbCostCentre_);
        row->addStretch(1);
        // The switch reacts to clicked, not toggled, so only a user click reloads the available
        // list and empties the chosen one.
        connect(rbExt_, &QRadioButton::clicked, this, [this] { rgUnitClick(); });
        connect(rbCostCentre_, &QRadioButton::clicked, this, [this] { rgUnitClick(); });
        layout->addWidget(group);
    }
    layout->addLayout(lists, 1);
    return page;
}

// The list and the edit are handed back through the reference parameters, so the caller can store
// them in its own fields.
QWidget* TFilterform::buildFreePage(const char* page, const char* list, const char* label, const char* edit,
                                    const char* add, const char* remove, QListWidget*& listOut, QLineEdit*& editOut)
{
    auto* w = new QWidget(this);
    w->setObjectName(page);
    auto* l = new QListWidget(w);
    l->setObjectName(list);
    auto* caption = new QLabel(w);
    caption->setObjectName(label);
    auto* e = new QLineEdit(w);
    e->setObjectName(edit);
    auto* addButton = new QPushButton(w);
    addButton->setObjectName(add);
    auto* removeButton = new QPushButton(w);
    removeButton->setObjectName(remove);
    // Empty text is ignored. Focus goes back to the edit with its text selected, so the next entry
    // overwrites it.
    connect(addButton, &QPushButton::clicked, this, [l, e] {
        if (!e->text().isEmpty())
            l->addItem(e->text());
        e->setFocus();
        e->selectAll();
    });
    // Deleting the selected items also takes them out of the list.
    connect(removeButton, &QPushButton::clicked, this, [l] { qDeleteAll(l->selectedItems()); });
    auto* side = new QVBoxLayout;
    for (QWidget* c : std::initializer_list<QWidget*>{caption, e, addButton, removeButton})
        side->addWidget(c);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(w);
    layout->addWidget(l, 1);
    layout->addLayout(side, 1);
    listOut = l;
    editOut = e;
    return w;
}

QWidget* TFilterform::buildCalledPage()
{
    QWidget* page = buildFreePage("tsCalled", "lbCalled", "lblCalled", "edCalled", "btnCalledAdd", "btnCalledDel",
                                  lbCalled_, edCalled_);
    // Called numbers are kept sorted and several can go at once; transfers stay in entry order.
    lbCalled_->setSortingEnabled(true);
    lbCalled_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return page;
}

QWidget* TFilterform::buildTransferPage()
{
    return buildFreePage("tsTrf", "lbTrf", "lblTrf", "edTrf", "btnTrfAdd", "btnTrfDel", lbTrf_, edTrf_);
}

QWidget* TFilterform::buildOtherPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("tsOther");
    // Each edit is capped at the width of chars + 2 zeros plus 12 pixels; a date edit with 10
    // characters is as wide as twelve zeros plus 12 pixels.
    const auto edit = [page](const char* name, int chars) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(chars + 2, '0')) + 12);
        return e;
    };
    const auto label = [page](const char* name) {
        auto* l = new QLabel(page);
        l->setObjectName(name);
        return l;
    };
    edStartDate_ = edit("edStartDate", 10);
    edStartTime_ = edit("edStartTime", 8);
    edEndDate_ = edit("edEndDate", 10);
    edEndTime_ = edit("edEndTime", 8);
    // Only the date edits are watched, so they can hold the focus while unreadable.
    for (QLineEdit* e : {edStartDate_, edEndDate_})
        e->installEventFilter(this);
    edMinDur_ = edit("edMinDur", 8);
    edMaxDur_ = edit("edMaxDur", 8);
    const auto spin = [page](const char* name) {
        auto* s = new QSpinBox(page);
        s->setObjectName(name);
        // Both values range from 0 to kDefaultMaxValue, and the maximum starts at the top of that
        // range.
        s->setRange(0, filters::kDefaultMaxValue);
        return s;
    };
    spMinVal_ = spin("spMinVal");
    spMaxVal_ = spin("spMaxVal");
    spMaxVal_->setValue(filters::kDefaultMaxValue);
    edDK_ = edit("edDK", 8);
    const auto check = [page](const char* name) {
        auto* c = new QCheckBox(page);
        c->setObjectName(name);
        // All three call kinds start checked, so by default no kind is excluded.
        c->setChecked(true);
        return c;
    };
    cbHiv_ = check("cbHiv");
    cbMag_ = check("cbMag");
    cbIsm_ = check("cbIsm");

    // The grid rows are period, duration, value, tariff id and the kind switches. Stretching
    // column 6 and row 5 keeps the widgets packed at the top left.
    auto* grid = new QGridLayout(page);
    grid->addWidget(label("lblPeriod"), 0, 0);
    grid->addWidget(edStartDate_, 0, 1);
    grid->addWidget(edStartTime_, 0, 2);
    grid->addWidget(new QLabel("-", page), 0, 3);
    grid->addWidget(edEndDate_, 0, 4);
    grid->addWidget(edEndTime_, 0, 5);
    grid->addWidget(label("lblDur"), 1, 0);
    grid->addWidget(edMinDur_, 1, 1);
    grid->addWidget(new QLabel("-", page), 1, 3);
    grid->addWidget(edMaxDur_, 1, 4);
    grid->addWidget(label("lblValue"), 2, 0);
    grid->addWidget(spMinVal_, 2, 1, 1, 2);
    grid->addWidget(new QLabel("-", page), 2, 3);
    grid->addWidget(spMaxVal_, 2, 4, 1, 2);
    grid->addWidget(label("lblDK"), 3, 0);
    grid->addWidget(edDK_, 3, 1);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {cbHiv_, cbMag_, cbIsm_})
        checks->addWidget(c);
    checks->addStretch(1);
    grid->addLayout(checks, 4, 0, 1, 6);
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(5, 1);
    return page;
}

// The available list is emptied and reloaded while the chosen list is left alone. Database errors
// propagate, and showEvent and rgUnitClick catch them.
void TFilterform::fillAvailable(int index)
{
    pages_[index].available->clear();
    filters::UnitTable table = kPageTables[index];
    if (index == 0 && rbExt_->isChecked())
        table = filters::UnitTable::Extensions;
    // The site database is opened for each call.
    Database site(siteFolder_);
    for (const std::string& entry : filters::unitEntries(site, table))
        pages_[index].available->addItem(qs(entry));
}

void TFilterform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The reset runs only on the first showing, so a later showing keeps the earlier choices. The
    // buttons are refreshed on every showing.
    if (!activated_) {
        activated_ = true;
        try {
            btnResetClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    }
    updateButtons();
}

// The stored condition, every chosen list and the called numbers are cleared, the available lists
// are reloaded, and the period, duration and value fields go back to their defaults.
void TFilterform::btnResetClick()
{
    condition_ = {};
    for (UnitPage& p : pages_)
        p.chosen->clear();
    lbCalled_->clear();
    for (int i = 0; i < 4; ++i)
        fillAvailable(i);
    edStartDate_->setText(filters::kDefaultStartDate);
    edStartTime_->setText(filters::kDefaultStartTime);
    edEndDate_->setText(filters::kDefaultEndDate);
    edEndTime_->setText(filters::kDefaultEndTime);
    edMinDur_->setText(filters::kDefaultMinDuration);
    edMaxDur_->setText(filters::kDefaultMaxDuration);
    spMinVal_->setValue(0);
    spMaxVal_->setValue(filters::kDefaultMaxValue);
    updateButtons();
}

void TFilterform::rgUnitClick()
{
    try {
        fillAvailable(0);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The chosen list is emptied because its entries belong to the other kind of unit.
    pages_[0].chosen->clear();
    updateButtons();
}

// Selected entries move to the other list. The source's current row then moves to where the lowest
// moved entry stood, and that row is selected for the next move.
void TFilterform::moveSelected(QListWidget* from, QListWidget* to)
{
    int first = -1;
    // The walk runs from the end, so takeItem does not shift rows not yet visited, and first ends
    // at the lowest selected row.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected())
            continue;
        first = i;
        to->addItem(from->takeItem(i));
    }
    from->clearSelection();
    if (from->count() == 0) {
        from->setCurrentRow(-1);
        return;
    }
    // With rows 2 and 4 of 6 moved, first is 2 and four rows remain, so row 2 (formerly row 3)
    // becomes current. With nothing selected, first stays -1 and row 0 is used.
    const int at = std::min(std::max(first, 0), from->count() - 1);
    from->setCurrentRow(at);
    from->item(at)->setSelected(true);
}

// Items are taken from the front one by one until the source is empty, and the source is left with
// no current row.
void TFilterform::moveAll(QListWidget* from, QListWidget* to)
{
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    from->setCurrentRow(-1);
}

// Both lists are emptied before any item is added, so no item passes through the other list twice.
// Sorted lists re-sort what they receive.
void TFilterform::swapLists(QListWidget* a, QListWidget* b)
{
    QList<QListWidgetItem*> fromA, fromB;
    while (a->count() > 0)
        fromA << a->takeItem(0);
    while (b->count() > 0)
        fromB << b->takeItem(0);
    for (QListWidgetItem* item : fromB)
        a->addItem(item);
    for (QListWidgetItem* item : fromA)
        b->addItem(item);
}

void TFilterform::updateButtons()
{
    for (UnitPage& p : pages_) {
        // A slot whose buttons are not built yet is skipped, so calls made during construction do
        // not touch null pointers.
        if (!p.add)
            continue;
        // Swap is never disabled here; only the four move buttons follow the list sizes.
        const bool any = p.available->count() > 0;
        const bool chosen = p.chosen->count() > 0;
        p.add->setEnabled(any);
        p.addAll->setEnabled(any);
        p.remove->setEnabled(chosen);
        p.removeAll->setEnabled(chosen);
    }
}

bool TFilterform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (UnitPage& p : pages_) {
            if (watched != p.available && watched != p.chosen)
                continue;
            // Right adds and Left removes, whichever of the page's lists has focus. The key is
            // consumed even when the button is disabled, so the list's own horizontal key handling
            // never runs.
            if (key == Qt::Key_Right || key == Qt::Key_Left) {
                QPushButton* b = key == Qt::Key_Right ? p.add : p.remove;
                if (b->isEnabled())
                    b->click();
                return true;
            }
        }
    }
    // The refocus is posted to the event loop, so it runs after the focus change under way has
    // finished. It is skipped while the dialog is hidden.
    if (event->type() == QEvent::FocusOut && (watched == edStartDate_ || watched == edEndDate_)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        // A date that does not read as "yyyy.mm.dd" keeps the focus; the dialog's own buttons
        // still close it.
        if (!filters::dottedDate(edit->text().toStdString()) && isVisible())
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

// The times are written through TimeToStr and the dates through DateToStr.
void TFilterform::setPeriod(const DateTime& from, const DateTime& to)
{
    edStartDate_->setText(qs(DateToStr(from.date)));
    edStartTime_->setText(qs(TimeToStr(from.time)));
    edEndDate_->setText(qs(DateToStr(to.date)));
    edEndTime_->setText(qs(TimeToStr(to.time)));
}

void TFilterform::setValueEnabled(bool on)
{
    spMinVal_->setEnabled(on);
    spMaxVal_->setEnabled(on);
}

DateTime TFilterform::periodStart() const
{
    // An unreadable start date falls back to 1990-01-01, and the start time's seconds are then
    // added to midnight.
    const Date d = filters::dottedDate(edStartDate_->text().toStdString()).value_or(Date{1990, 1, 1});
    return DateTime{d, Time{0}}.addSeconds(filters::timeEditSeconds(edStartTime_->text().toStdString()));
}

DateTime TFilterform::periodEnd() const
{
    // An unreadable end date falls back to 2999-12-31; the end time is added the same way.
    const Date d = filters::dottedDate(edEndDate_->text().toStdString()).value_or(Date{2999, 12, 31});
    return DateTime{d, Time{0}}.addSeconds(filters::timeEditSeconds(edEndTime_->text().toStdString()));
}

int64_t TFilterform::minValue() const { return spMinVal_->value(); }
bool TFilterform::official() const { return cbHiv_->isChecked(); }
bool TFilterform::privateCalls() const { return cbMag_->isChecked(); }
bool TFilterform::unknown() const { return cbIsm_->isChecked(); }

// A snapshot of every widget. The unit lists are reduced to codes, while called numbers and
// transfers are kept as typed.
filters::FilterChoice TFilterform::choice() const
{
    filters::FilterChoice c;
    c.costCentres = rbCostCentre_->isChecked();
    // Index 0 holds extensions or cost centres, depending on costCentres.
    c.units = texts(pages_[0].chosen, true);
    c.trunks = texts(pages_[1].chosen, true);
    c.pins = texts(pages_[2].chosen, true);
    c.accounts = texts(pages_[3].chosen, true);
    c.called = texts(lbCalled_, false);
    c.transfers = texts(lbTrf_, false);
    c.startDate = edStartDate_->text().toStdString();
    c.startTime = edStartTime_->text().toStdString();
    c.endDate = edEndDate_->text().toStdString();
    c.endTime = edEndTime_->text().toStdString();
    c.minDuration = edMinDur_->text().toStdString();
    c.maxDuration = edMaxDur_->text().toStdString();
    c.tariffId = edDK_->text().toStdString();
    // Whether the value limits apply follows the spin boxes' enabled state, which setValueEnabled
    // controls.
    c.valueEnabled = spMinVal_->isEnabled();
    c.minValue = spMinVal_->value();
    c.maxValue = spMaxVal_->value();
    c.official = cbHiv_->isChecked();
    c.privateCalls = cbMag_->isChecked();
    c.unknown = cbIsm_->isChecked();
    return c;
}

void TFilterform::OKBtnClick()
{
    try {
        // If buildCondition throws invalid_argument, the period page is shown and focus goes to
        // the start date, or to the end date when the start date reads. The dialog stays open and
        // condition_ keeps its earlier value.
        condition_ = filters::buildCondition(choice(), pinMask_);
    } catch (const std::invalid_argument&) {
        // Only a period date can be refused: back to it.
        pageControl_->setCurrentWidget(edStartDate_->parentWidget());
        (filters::dottedDate(edStartDate_->text().toStdString()) ? edEndDate_ : edStartDate_)->setFocus();
        return;
    }
    // The dialog is accepted only once condition_ holds the newly built condition.
    accept();
}

}  // namespace klv
