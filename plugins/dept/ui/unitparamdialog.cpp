/*
 * The shared base of the unit property dialogs: it reads a unit's dated versions from the site
 * database, shows one tab per version, and moves field values in and out through the subclass's
 * showFields and shownFields. setUnits must come before the dialog is shown, because showEvent
 * runs load once after each setUnits; load reads versions_, puts the list's chosen row first,
 * builds the tabs and decides whether the key edit and OK start enabled. The loading_ flag
 * silences the tab and edit handlers while the code itself changes tabs or fields, and edited_
 * records user edits so a tab switch can offer to save. Saving, changing, deleting and re-dating
 * each write to the database and then reread versions_, so the tabs follow what is stored. A
 * subclass must call finishLayout after adding its fields, because it connects the key edit and
 * sets the Tab order.
 */
#include "plugins/dept/ui/unitparamdialog.h"

#include "plugins/dept/core/comboitems.h"
#include "plugins/dept/ui/codedcombo.h"

#include "common/clock.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/textform.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace klv::dept {

// costCentreMode is not copied and keeps its default of true, so the trunk-group window must set
// it afterwards.
UnitDialogContext unitDialogContext(const DeptSettings& settings)
{
    UnitDialogContext c;
    c.lang = settings.languageIndex;
    c.siteFolder = settings.siteDataPath;
    c.sharedFolder = settings.sharedDataPath;
    c.nodeFilter = settings.site.nodeFilter;
    c.site = settings.site;
    return c;
}

// A ten-character ISO date has its two separators turned into dots, so yyyy-mm-dd becomes
// yyyy.mm.dd; text of any other length is returned unchanged.
std::string versionDateText(const Date& date)
{
    std::string s = date.toIso();
    if (s.size() == 10)
        s[4] = s[7] = '.';
    return s;
}

// Leading blanks and trailing blanks or dots are dropped first. The remaining text must be exactly
// ten characters, with the same separator, '.' or '-', at positions 4 and 7, so a text mixing the
// two separators is refused.
std::optional<Date> parseVersionDate(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.remove_suffix(1);
    if (text.size() != 10 || (text[4] != '.' && text[4] != '-') || text[7] != text[4])
        return std::nullopt;
    std::string iso(text);
    iso[4] = iso[7] = '-';
    auto d = Date::fromIso(iso);
    // Both a text that fails to parse and a parsed but invalid date give nullopt.
    return d && d->isValid() ? d : std::nullopt;
}

// The constructor only builds the frame: the tab bar on top, the layout the subclass fills, then
// the button row. Button texts and Tab order wait for finishLayout.
UnitParamDialog::UnitParamDialog(UnitKind kind, UnitDialogContext ctx, const WordTable& words, QWidget* parent)
    : QDialog(parent), kind_(kind), ctx_(std::move(ctx)), words_(words)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    // The event filter on the tab bar is what lets a right click re-date a version.
    tabs_->installEventFilter(this);
    outer->addWidget(tabs_);
    fields_ = new QVBoxLayout;
    outer->addLayout(fields_);
    auto* buttons = new QHBoxLayout;
    btnDelOld_ = new QPushButton(this);
    btnDelOld_->setObjectName("btnDelOld");
    btnOk_ = new QPushButton(this);
    btnOk_->setObjectName("btnOk");
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName("btnCancel");
    buttons->addWidget(btnDelOld_);
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    outer->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, &UnitParamDialog::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDelOld_, &QPushButton::clicked, this, &UnitParamDialog::btnDelOldClick);
    connect(tabs_, &QTabBar::currentChanged, this, &UnitParamDialog::tabChanged);
}

void UnitParamDialog::finishLayout(const char* tabName)
{
    tabs_->setObjectName(tabName);
    words_.apply(this, ctx_.lang);
    btnOk_->setText(QString::fromStdString(word("btnOk")));
    btnCancel_->setText(QString::fromStdString(word("btnCancel")));
    // textEdited fires only when the user types, so setting the key from code does not re-check
    // it.
    connect(keyEdit(), &QLineEdit::textEdited, this, [this] { keyChanged(); });
    // The buttons, made before the fields, come after them for the Tab key.
    QWidget* last = nullptr;
    // last ends as the last Tab-focusable child in findChildren's order, other than the tab bar
    // and the buttons. If there is no such field, the default order is kept.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w != btnDelOld_ && w != btnOk_ && w != btnCancel_ && w != tabs_)
            last = w;
    if (last) {
        setTabOrder(last, btnDelOld_);
        setTabOrder(btnDelOld_, btnOk_);
        setTabOrder(btnOk_, btnCancel_);
    }
}

void UnitParamDialog::focusFirstField()
{
    // Typing goes into the first field that takes it, never to a button (a space would cancel).
    for (QWidget* w : findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->parentWidget()->inherits("QComboBox")) {
            // Disabled fields are skipped, and so is the line edit inside an editable combo box,
            // so the combo itself gets the focus.
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// A failure to open or read the database is shown, and the combo keeps what it held.
void UnitParamDialog::fillGroups(QComboBox* combo) const
{
    try {
        Database site(ctx_.siteFolder);
        fillCoded(combo, groupItems(site));
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void UnitParamDialog::fillExchanges(QComboBox* combo) const
{
    // The "-1" item stands for no exchange. It is kept even when the shared database fails, so the
    // combo is never left empty.
    std::vector<CodedItem> items{{"--------------------", "-1"}};
    try {
        Database shared(ctx_.sharedFolder);
        for (const CodedItem& i : siteNodeItems(shared))
            items.push_back(i);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    fillCoded(combo, items);
}

std::string UnitParamDialog::word(std::string_view key) const { return words_.text(key, ctx_.lang); }

// several_ is set only for stored units, so a new unit is never edited as several. Clearing
// loaded_ makes the next showEvent reload.
void UnitParamDialog::setUnits(std::vector<std::string> keys, bool isNew, bool severalUnits, std::vector<int64_t> rows)
{
    keys_ = std::move(keys);
    rows_ = std::move(rows);
    isNew_ = isNew;
    several_ = severalUnits && !isNew;
    loaded_ = false;
}

void UnitParamDialog::showEvent(QShowEvent* event)
{
    if (!loaded_)
        load();
    QDialog::showEvent(event);
}

// Only the first key's versions are read, even for several units. If the read fails, versions_
// stays empty and loadTab falls back to newFields.
void UnitParamDialog::load()
{
    loaded_ = true;
    versions_.clear();
    if (!isNew_ && !keys_.empty()) {
        try {
            Database db(ctx_.siteFolder);
            versions_ = readVersions(db, kind_, keys_.front());
        } catch (const std::exception& e) {
            showError(e.what());
        }
        showChosenRowFirst();
    }
    rebuildTabs(0);
    // A stored key that breaks the rules can be corrected here.
    keyEdit()->setEnabled(isNew_ || (!several_ && !keys_.empty() && keyBreaksRules(keys_.front())));
    if (several_)
        emptyForSeveral();
    // Here loading_ is false, so keyChanged decides whether OK starts enabled.
    keyChanged();
    focusFirstField();
}

// Example: the read gives [current A (row 7), current B (row 9), older], with rows_ = {9}. B is
// taken out, A is dropped because it is also current, and the result is [B, older]. A missing or
// non-positive first row keeps the order as read.
void UnitParamDialog::showChosenRowFirst()
{
    if (rows_.empty() || rows_.front() <= 0)
        return;
    const auto chosen = std::find_if(versions_.begin(), versions_.end(),
                                     [this](const UnitFields& v) { return v.rowId == rows_.front(); });
    if (chosen == versions_.end())
        return;
    const UnitFields shown = *chosen;
    versions_.erase(chosen);
    // The other current rows of the key are rows of their own in the list, not versions of this one.
    if (shown.valid == kCurrentValid)
        std::erase_if(versions_, [](const UnitFields& v) { return v.valid == kCurrentValid; });
    versions_.insert(versions_.begin(), shown);
}

// Tab i maps to versions_[i], and an index outside versions_ gives nullopt.
std::optional<int64_t> UnitParamDialog::rowOfTab(int index) const
{
    if (index < 0 || index >= static_cast<int>(versions_.size()))
        return std::nullopt;
    return versions_[static_cast<size_t>(index)].rowId;
}

// The stored key is returned exactly as shown, spaces included, so an unchanged key matches
// itself. Any other text goes through withoutSpaces.
std::string UnitParamDialog::typedKey() const
{
    const std::string text = keyEdit()->text().toStdString();
    if (!keys_.empty() && text == keys_.front())
        return text;
    return std::string(withoutSpaces(text));
}

// Tab 0 and any out-of-range index give kCurrentValid, the valid value of current rows. An older
// tab gives its version's date, which is how the database finds that version.
Date UnitParamDialog::validOfTab(int index) const
{
    if (index <= 0 || index >= static_cast<int>(versions_.size()))
        return kCurrentValid;
    return versions_[static_cast<size_t>(index)].valid;
}

// Tab 0 is always the current version, and tab i for i ≥ 1 is titled with versions_[i]'s date.
// show is clamped to the last tab. loading_ keeps tabChanged from reacting to the removals and
// additions, and loadTab then fills the fields explicitly.
void UnitParamDialog::rebuildTabs(int show)
{
    loading_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    tabs_->addTab(QString::fromStdString(word("@cAktualis")));
    for (size_t i = 1; i < versions_.size(); ++i)
        tabs_->addTab(QString::fromStdString(versionDateText(versions_[i].valid)));
    if (show >= tabs_->count())
        show = tabs_->count() - 1;
    tabs_->setCurrentIndex(show);
    loading_ = false;
    loadTab(show);
}

void UnitParamDialog::loadTab(int index)
{
    loading_ = true;
    shownTab_ = index;
    // The index is clamped to the last version read.
    if (isNew_ || versions_.empty())
        showFields(newFields());
    else
        showFields(versions_[static_cast<size_t>(std::min<int>(index, static_cast<int>(versions_.size()) - 1))]);
    if (several_)
        emptyForSeveral();
    loading_ = false;
    // edited_ is cleared after the fields are filled, so a freshly shown version never counts as
    // edited.
    edited_ = false;
    updateButtons();
}

void UnitParamDialog::tabChanged(int index)
{
    // An index below 0 arrives while the tab bar is being emptied.
    if (loading_ || index < 0)
        return;
    // If the user answers no, the edits are dropped and the new tab loads. If the user answers
    // yes, the switch happens only when the save succeeds.
    if (edited_ && askYesNo("Mentés?", false, "Módosítás") && !savedShown()) {
        // Not saved: the version stays shown as typed, to be corrected or cancelled.
        loading_ = true;
        tabs_->setCurrentIndex(shownTab_);
        loading_ = false;
        return;
    }
    loadTab(index);
    // The key can change only on tab 0 of a single unit.
    keyEdit()->setEnabled(!several_ && index == 0);
}

// Subclasses call this from their field signals, and changes made while loading_ is set do not
// count.
void UnitParamDialog::markEdited()
{
    if (!loading_)
        edited_ = true;
}

void UnitParamDialog::updateButtons()
{
    const bool onCurrent = shownTab_ == 0;
    btnDelOld_->setText(QString::fromStdString(word(onCurrent ? "@CbtnChange" : "@CbtnDel")));
    // changedToday is true when any older version is dated today. In that case Change is disabled
    // on tab 0, while Delete on an older tab stays usable.
    bool changedToday = false;
    const Date today = Clock::today();
    for (size_t i = 1; i < versions_.size(); ++i)
        changedToday = changedToday || versions_[i].valid == today;
    // At most one change a day; nothing to close or delete for a unit not yet stored or for
    // several units at once.
    btnDelOld_->setEnabled(!isNew_ && !several_ && !(onCurrent && changedToday));
}

void UnitParamDialog::keyChanged()
{
    if (loading_)
        return;
    // A key change clears edited_, so typing only the key does not prompt on a tab switch.
    edited_ = false;
    const std::string own = keys_.empty() ? std::string() : keys_.front();
    bool may = false;
    try {
        Database db(ctx_.siteFolder);
        // own is the unit's stored key, or empty for a new unit. If the check throws, may stays
        // false and OK is disabled.
        may = mayStore(db, kind_, typedKey(), isNew_, several_, own);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    btnOk_->setEnabled(may);
}

void UnitParamDialog::saveShown()
{
    const UnitFields f = shownFields();
    Database db(ctx_.siteFolder);
    // A new unit is inserted directly, without the transaction.
    if (isNew_) {
        insertUnit(db, kind_, f);
        return;
    }
    // The shown tab's valid value selects which version each update writes.
    const Date valid = validOfTab(shownTab_);
    Transaction tx(db);
    if (several_) {
        // The rows the list shows are the current versions; an older version is found by its day.
        for (size_t i = 0; i < keys_.size(); ++i)
            updateVersion(db, kind_, keys_[i], valid, f, true, !ctx_.costCentreMode,
                          shownTab_ == 0 && i < rows_.size() && rows_[i] > 0 ? std::optional<int64_t>(rows_[i])
                                                                             : std::nullopt);
    } else {
        std::string key = keys_.front();
        // What the tab loaded: a row another program changed since is not written over.
        UnitFields loaded = versions_.empty()
            ? UnitFields{}
            : versions_[std::min(static_cast<size_t>(std::max(shownTab_, 0)), versions_.size() - 1)];
        // A key that breaks the rules takes the one typed, with every version of the unit.
        if (keyBreaksRules(key) && typedKey() != key) {
            renameUnit(db, kind_, key, typedKey());
            key = typedKey();
            loaded.key = key;
        }
        updateVersion(db, kind_, key, valid, f, false, !ctx_.costCentreMode, rowOfTab(shownTab_),
                      versions_.empty() ? nullptr : &loaded);
        // The commit is reached only when every step before it returned. The reread runs after it
        // on the same connection.
        tx.commit();
        // The dialog may stay open (a tab switched after "Mentés?"): it goes on from what it wrote.
        versions_ = readVersions(db, kind_, key);
        showChosenRowFirst();
        return;
    }
    tx.commit();
}

// A Refused is shown as its word key in the dialog's language followed by its detail. Either
// failure returns false, and the dialog keeps the typed fields.
bool UnitParamDialog::savedShown()
{
    try {
        saveShown();
        return true;
    } catch (const Refused& r) {
        showError(word(r.key()) + r.detail());
    } catch (const std::exception& e) {
        showError(e.what());
    }
    return false;
}

void UnitParamDialog::btnOkClick()
{
    if (!btnOk_->isEnabled())
        return;
    // The dialog closes only after a successful save.
    if (savedShown())
        accept();
}

void UnitParamDialog::btnDelOldClick()
{
    if (!btnDelOld_->isEnabled())
        return;
    const std::string key = keys_.empty() ? std::string() : keys_.front();
    try {
        Database db(ctx_.siteFolder);
        if (shownTab_ == 0) {
            // The button is re-enabled by updateButtons when the change is refused or throws.
            btnDelOld_->setEnabled(false);
            const UnitFields loaded = versions_.empty() ? UnitFields{} : versions_.front();
            if (changeVersion(db, kind_, key, shownFields(), Clock::today(), rowOfTab(0),
                              versions_.empty() ? nullptr : &loaded)
                == VersionChange::Refused) {
                updateButtons();
                return;
            }
            // The new current version is the row the dialog goes on with.
            rows_ = {db.lastInsertRowId()};
            versions_ = readVersions(db, kind_, key);
            showChosenRowFirst();
            rebuildTabs(0);
        } else {
            deleteVersion(db, kind_, key, validOfTab(shownTab_));
            // After the delete, the tab to the left is shown: deleting tab 3 shows tab 2, and
            // deleting tab 1 shows tab 0.
            const int left = shownTab_ - 1;
            versions_ = readVersions(db, kind_, key);
            showChosenRowFirst();
            rebuildTabs(left);
        }
    } catch (const Refused& r) {
        showError(word(r.key()) + r.detail());
        updateButtons();
    } catch (const std::exception& e) {
        showError(e.what());
        updateButtons();
    }
}

void UnitParamDialog::redateShownVersion()
{
    if (shownTab_ <= 0 || several_ || isNew_)
        return;
    const Date old = validOfTab(shownTab_);
    const auto answer = askText("Változás dátuma", "Új dátum:", versionDateText(old));
    // A cancelled prompt changes nothing.
    if (!answer)
        return;
    const auto date = parseVersionDate(*answer);
    if (!date) {
        showError(word("@cNotADate") + *answer);
        return;
    }
    const std::string key = keys_.empty() ? std::string() : keys_.front();
    try {
        Database db(ctx_.siteFolder);
        // Refused means another version already holds the typed date.
        if (redateVersion(db, kind_, key, old, *date) == VersionChange::Refused) {
            showError(word("@cValidTaken") + versionDateText(*date));
            return;
        }
        versions_ = readVersions(db, kind_, key);
        showChosenRowFirst();
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    // The tab whose date equals the new one is shown. If no version has that date, tab 0 is shown.
    int show = 0;
    for (size_t i = 1; i < versions_.size(); ++i)
        if (versions_[i].valid == *date)
            show = static_cast<int>(i);
    rebuildTabs(show);
}

bool UnitParamDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The re-dated version is the one shown, not the tab under the mouse. The event is still
    // passed on.
    if (watched == tabs_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        redateShownVersion();
    return QDialog::eventFilter(watched, event);
}

}  // namespace klv::dept
