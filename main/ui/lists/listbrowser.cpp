/*
 * Builds the saved-list browser: a tool bar, view and filter combos, a SavedListView of the lists
 * with a property pane beside it, and OK, cancel and collected-period buttons. Each show reads the
 * LST folder's saved lists into lists_ and fills the view with all of them; the filter combo
 * refills it from that copy with one type only. Clicking a list fills the property pane, sets
 * ListPath and InfoPath and enables the choice buttons. Closing logs the browsed path through the
 * session. Deletion needs the LstDel proof given at construction.
 */
#include "main/ui/lists/listbrowser.h"

#include "common/displaytext.h"
#include "main/core/lists/listnames.h"
#include "main/core/lists/savedlists.h"
#include "main/core/lists/unitsfile.h"
#include "main/core/users/usersession.h"
#include "main/ui/lists/propertylines.h"
#include "main/ui/lists/savedlistview.h"
#include "main/ui/users/windowrights.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

namespace {

// Position k holds the type letter for filter entry k; for example entry 3 selects "P". Entry 0
// shows every list and is never looked up here, so the leading space only pads the index.
constexpr const char* kTypeLetters = " EDPCAFHG";  // by filter entry 1..8

// The browser's sort: one direction for every column, flipped at each click, kept as long as the
// program.
bool gAscending = false;

}  // namespace

// The "@" keys are read through msg(); the other keys equal the object names given to the widgets
// in the constructor.
const WordTable& listBrowserWords()
{
    static const WordTable table{
        {"%Form%", "Listák tallózása", "Browse reports", ""},
        {"sbOpen", "Lista megnyitása", "Open report", ""},
        {"sbDel", "Lista törlése", "Delete report", ""},
        {"sbProp", "Tulajdonságok", "Properties", ""},
        {"lblView", "Nézet", "View", ""},
        {"lblFilter", "Szűrő:", "Filter:", ""},
        {"OKBtn", "&Ok", "&Ok", "&Ok"},
        {"CancelBtn", "&Mégsem", "&Cancel", ""},
        {"btnGyujto", "&Gyüjtő", "Period", ""},
        {"@cView0", "Nagy ikonok", "Large icons", ""},
        {"@cView1", "Kis ikonok", "Small icons", ""},
        {"@cView2", "Lista", "List", ""},
        {"@cView3", "Részletek", "Details", ""},
        {"@cFilter0", "Minden lista", "All reports", ""},
        {"@cFilter1", "Mellék", "Extension", ""},
        {"@cFilter2", "Költséghely", "Department", ""},
        {"@cFilter3", "Pinkód", "PIN", ""},
        {"@cFilter4", "Fővonal", "CO line", ""},
        {"@cFilter5", "Témakód", "Account", ""},
        {"@cFilter6", "Szűrt", "Filtered", ""},
        {"@cFilter7", "Hotelszoba listája", "Hotel room report", ""},
        {"@cFilter8", "Globális keresés", "Global search", ""},
        {"@cRepTypeE", "Mellék", "Extension", ""},
        {"@cRepTypeD", "Költséghely", "Department", ""},
        {"@cRepTypeP", "Pinkód", "PIN", ""},
        {"@cRepTypeC", "Fővonal", "CO line", ""},
        {"@cRepTypeA", "Témakód", "Account", ""},
        {"@cRepTypeF", "Szűrt", "Filtered", ""},
        {"@cRepTypeH", "Hotelszoba listája", "Hotel room report", ""},
        {"@cRepTypeG", "Globális keresés eredménytábla", "Global search result", ""},
        {"@cColName", "Név", "Name", ""},
        {"@cColType", "Tipus", "Type", ""},
        {"@cColPeriod", "Kezdő - Vég idő", "Start-End", ""},
        {"@cColTotal", "Végösszeg", "Total", ""},
        {"@cRepType", "Riport tipusa: ", "Report type: ", ""},
        {"@cStart", "Riport kezdete: ", "Start time of report: ", ""},
        {"@cEnd", "Riport vége: ", "End time of report: ", ""},
        {"@cDStart", "Napi kező idő: ", "Diurnal start time: ", ""},
        {"@cDEnd", "Napi vég idő: ", "Diurnal end time: ", ""},
        {"@cDetLim", "Részletezési értékhatár:", "Detail limit:", ""},
        {"@cTotalVal", "Nettó végösszeg: ", "Total value: ", ""},
        {"@cRecCnt", "Hívások száma: ", "Number of calls: ", ""},
        {"@cUnits", "Egységek:", "Units:", ""},
        {"@cBrowsing", " tallózása", "Browsing of:", ""},
        {"@cDelAsk", "%1 lista törlése. Biztosan törli?", "%1 report(s) to delete. Delete them?", ""},
        {"@cNoDelRight", "Nincs joga listát törölni!", "You have no right to delete reports!", ""},
    };
    return table;
}

// siteFolder_ gets a trailing slash, so the collected-period paths can be built by plain
// concatenation.
TfrmBrowser::TfrmBrowser(std::string siteFolder, int languageIndex, UserSession& session,
                         std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent)
    : QDialog(parent),
      siteFolder_(paths::withTrailingSlash(siteFolder)),
      language_(languageIndex),
      session_(session),
      mayDelete_(mayDelete)
{
    setObjectName("frmBrowser");
    lstFolder_ = lists::listFolder(siteFolder_);

    // Flat tool buttons with a standard icon and their text beside it; the texts come from the
    // word table applied later.
    const auto toolButton = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    sbOpen = toolButton("sbOpen", QStyle::SP_DialogOpenButton);
    sbDel = toolButton("sbDel", QStyle::SP_TrashIcon);
    sbProp = toolButton("sbProp", QStyle::SP_FileDialogInfoView);
    // Checkable, so that its toggled state can show or hide the property pane through the
    // connection at the end of the constructor.
    sbProp->setCheckable(true);
    connect(sbOpen, &QToolButton::clicked, this, &QDialog::accept);
    // A failed deletion is shown in an error message instead of escaping the Qt slot.
    connect(sbDel, &QToolButton::clicked, this, [this] {
        try {
            sbDelClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });

    auto* lblView = new QLabel(this);
    lblView->setObjectName("lblView");
    cbView = new QComboBox(this);
    cbView->setObjectName("cbView");
    auto* lblFilter = new QLabel(this);
    lblFilter->setObjectName("lblFilter");
    cbFilter = new QComboBox(this);
    cbFilter->setObjectName("cbFilter");
    lblView->setBuddy(cbView);
    lblFilter->setBuddy(cbFilter);

    auto* bar = new QHBoxLayout;
    bar->addWidget(sbOpen);
    bar->addWidget(sbDel);
    bar->addWidget(sbProp);
    bar->addSpacing(16);
    bar->addWidget(lblView);
    bar->addWidget(cbView);
    bar->addSpacing(16);
    bar->addWidget(lblFilter);
    bar->addWidget(cbFilter);
    bar->addStretch(1);

    // The view holds both a details tree and an icon list. lvLists and lvIcons point into it so
    // the dialog can size columns and remove items directly.
    views_ = new SavedListView(
        {qs(msg("@cColName")), qs(msg("@cColType")), qs(msg("@cColPeriod")), qs(msg("@cColTotal"))}, this);
    lvLists = views_->details();
    lvIcons = views_->icons();
    lbProp = new QListWidget(this);
    lbProp->setObjectName("lbProp");
    showAsPropertyLines(lbProp);
    // The property pane stays hidden until sbProp is toggled on.
    lbProp->setVisible(false);
    auto* split = new QSplitter(this);
    split->addWidget(views_);
    split->addWidget(lbProp);
    // Of any extra width, the view takes three fifths and the pane two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    OKBtn = new QPushButton(this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(this);
    cancel->setObjectName("CancelBtn");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* gyujto = new QPushButton(this);
    gyujto->setObjectName("btnGyujto");
    connect(gyujto, &QPushButton::clicked, this, [this] { btnGyujtoClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(gyujto);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(820, 480);
    // Applied once all named widgets exist; the combo entries below are added separately through
    // msg().
    listBrowserWords().apply(this, language_);

    // The entries follow the keys @cView0..3 and @cFilter0..8, so a combo index is also the view
    // style or filter entry number.
    for (int i = 0; i < 4; ++i)
        cbView->addItem(qs(msg("@cView" + std::to_string(i))));
    for (int i = 0; i < 9; ++i)
        cbFilter->addItem(qs(msg("@cFilter" + std::to_string(i))));
    // Set before the currentIndexChanged connection below, so this does not reach setViewStyle.
    cbView->setCurrentIndex(3);
    enableChoice(false);

    connect(cbView, &QComboBox::currentIndexChanged, this, [this](int i) { setViewStyle(i); });
    // activated fires only on the user's choice, not on the setCurrentIndex in showEvent, which
    // calls fillList itself.
    connect(cbFilter, &QComboBox::activated, this, [this](int i) { fillList(i); });
    connect(views_, &SavedListView::selectionChanged, this, [this] { listClick(); });
    // Activating a list accepts the dialog, like sbOpen and OKBtn.
    connect(views_, &SavedListView::activated, this, [this] { accept(); });
    connect(sbProp, &QToolButton::toggled, lbProp, &QWidget::setVisible);
    connect(views_, &SavedListView::headerClicked, this, [this](int c) { headerClick(c); });
}

std::string TfrmBrowser::msg(std::string_view key) const { return listBrowserWords().text(key, language_); }

// Each show rereads the folder and returns to filter entry 0, so lists saved or deleted while the
// browser was hidden appear correctly.
void TfrmBrowser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    readLists();
    cbFilter->setCurrentIndex(0);
    fillList(0);
}

void TfrmBrowser::readLists()
{
    BusyCursor busy;
    lists_ = lists::savedLists(lstFolder_);
}

// Refills from lists_, not from disk. Every column first shrinks to 50 pixels and then grows to
// the widest text among the lists shown, so a narrower filter gives narrower columns.
void TfrmBrowser::fillList(int k)
{
    views_->clear();
    for (int c = 0; c < 4; ++c)
        lvLists->setColumnWidth(c, 50);
    const QFontMetrics metrics(lvLists->font());
    // The name column holds the list's icon before its text.
    const int iconWidth = lvLists->style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (const lists::SavedListEntry& e : lists_) {
        // Entry 0, or any entry outside 1..8, keeps every list; otherwise only lists whose type
        // letter matches are added.
        if (k >= 1 && k <= 8 && e.info.lt != std::string(1, kTypeLetters[k]))
            continue;
        // The type column shows the word for the list's type letter; for example lt "E" looks up
        // @cRepTypeE.
        const QStringList texts{qs(e.name), qs(msg("@cRepType" + e.info.lt)),
                                qs(DateTimeToStr(e.info.ki) + " - " + DateTimeToStr(e.info.vi)),
                                qs(CurrToStr(e.info.ne))};
        views_->addList(e.name, texts[1], texts[2], texts[3]);
        for (int c = 0; c < 4; ++c) {
            // A column needs its text's advance plus a margin: 16 pixels, or 26 plus the small
            // icon size for the name column. For example, a 100-pixel name with 16-pixel icons
            // needs 142.
            const int needed = metrics.horizontalAdvance(texts[c]) + (c == 0 ? 26 + iconWidth : 16);
            if (lvLists->columnWidth(c) < needed)
                lvLists->setColumnWidth(c, needed);
        }
    }
    // A column that is still narrower than its header caption after the texts is widened.
    widenToCaptions();
    // After a refill no list is chosen, so the choice buttons go off.
    enableChoice(false);
}

// Grows each column to at least its header's size hint; it never narrows a column.
void TfrmBrowser::widenToCaptions()
{
    // A caption is never cut, also with no lists or a sort mark after it.
    const QHeaderView* header = lvLists->header();
    for (int c = 0; c < header->count(); ++c)
        lvLists->setColumnWidth(c, std::max(lvLists->columnWidth(c), header->sectionSizeHint(c)));
}

// Returns the first selected name, or empty when nothing is selected; callers treat empty as no
// choice.
std::string TfrmBrowser::selectedName() const
{
    const std::vector<std::string> selected = views_->selectedNames();
    return selected.empty() ? std::string() : selected.front();
}

// Open, OK, delete and properties are on together, and only while a list is chosen.
void TfrmBrowser::enableChoice(bool on)
{
    OKBtn->setEnabled(on);
    sbOpen->setEnabled(on);
    sbDel->setEnabled(on);
    sbProp->setEnabled(on);
}

// Puts the list's information lines first and its units file's lines after them. Both paths are
// set to the list's store file. With no selection this only disables the choice.
void TfrmBrowser::listClick()
{
    const std::string name = selectedName();
    if (name.empty()) {
        enableChoice(false);
        return;
    }
    // Both paths name the same store file; btnGyujtoClick is where they differ.
    ListPath = lstFolder_ + lists::listStoreFile(name);
    InfoPath = ListPath;

    lbProp->clear();
    QStringList lines;
    // The units file of the list's own name, never one of a name in another case.
    const std::string unitsPath = lists::unitsFileThere(lstFolder_, name).value_or(lstFolder_ + name + ".txt");
    if (const auto units = lists::readUnitsFile(unitsPath)) {
        for (const std::string& line : *units)
            lines << qs(line);
    } else {
        // An unreadable units file shows three error lines, naming the folder and file, in place
        // of the units.
        lines << "Error opening file:" << qs("At: " + lstFolder_) << qs("File: " + name + ".txt");
    }
    // The one list clicked is read again: another program may have changed it since.
    if (const std::optional<lists::SavedListEntry> e = lists::savedList(lstFolder_, name)) {
        // When the list's information cannot be read, only the units or error lines are shown.
        const QStringList info{
            qs(msg("@cRepType") + msg("@cRepType" + e->info.lt)),
            qs(msg("@cStart") + DateTimeToStr(e->info.ki)),
            qs(msg("@cEnd") + DateTimeToStr(e->info.vi)),
            qs(msg("@cDStart") + TimeToStr(e->info.nki)),
            qs(msg("@cDEnd") + TimeToStr(e->info.nvi)),
            qs(msg("@cDetLim") + CurrToStr(e->info.re)),
            qs(msg("@cTotalVal") + CurrToStr(e->info.ne)),
            qs(msg("@cRecCnt") + std::to_string(e->info.rs)),
            qs(msg("@cUnits")),
        };
        // The information goes above the units; @cUnits, its last line, heads them.
        lines = info + lines;
    }
    lbProp->addItems(lines);
    // The choice is enabled even when the units or the information could not be read.
    enableChoice(true);
}

// Deletes the selected list after the right check and a confirmation. It then removes the list
// from lists_ and from both views without a refill, so the filter and sort stay as they were.
void TfrmBrowser::sbDelClick()
{
    const std::string name = selectedName();
    if (name.empty())
        return;
    // The right is checked only once a list is chosen, so the refusal appears only on an actual
    // attempt.
    if (!mayDelete_) {
        showError(msg("@cNoDelRight"));
        return;
    }
    // The text's %1 is filled with 1, since one list is deleted at a time here.
    if (notify(QString::fromStdString(msg("@cDelAsk")).arg(1).toStdString(), MsgType::Confirmation,
               MsgButton::Yes | MsgButton::No, MsgButton::No)
        != MsgButton::Yes)
        return;
    // If this throws, lists_ and the views stay unchanged, and the constructor's handler shows the
    // error.
    lists::deleteSavedList(*mayDelete_, lstFolder_, name);
    std::erase_if(lists_, [&](const lists::SavedListEntry& e) { return e.name == name; });
    {
        // Signals are blocked so that removing items does not run listClick partway through.
        const QSignalBlocker block(views_);
        // value(0) gives null when no row is selected, and deleting null does nothing.
        delete lvLists->selectedItems().value(0);
        // The icon list is searched by text. The i-- keeps the index on the item that moved into
        // the removed slot.
        for (int i = 0; i < lvIcons->count(); ++i)
            if (lvIcons->item(i)->text().toStdString() == name)
                delete lvIcons->takeItem(i--);
    }
    lbProp->clear();
    enableChoice(false);
}

// Checked by the window's object name against the session's rights; the form caption names the
// window in the refusal.
bool TfrmBrowser::mayOpen(const UserSession& session, int languageIndex)
{
    return mayOpenWindow(session.rights(), "frmBrowser", listBrowserWords().text("%Form%", languageIndex),
                         languageIndex);
}

// The right is checked at each exec, so a refused browser is never shown and never reads the
// folder.
int TfrmBrowser::exec()
{
    if (!mayOpen(session_, language_))
        return QDialog::Rejected;
    return QDialog::exec();
}

// The collected period's store and information table are two separate files in the site folder
// itself, not in the LST folder.
void TfrmBrowser::btnGyujtoClick()
{
    ListPath = siteFolder_ + "gyujto.dbf";
    InfoPath = siteFolder_ + "gyujto.db";
    accept();
}

// All columns share one direction. For example, after ascending on Name, a click on Total sorts
// Total descending.
void TfrmBrowser::headerClick(int column)
{
    gAscending = !gAscending;
    views_->sortBy(column, gAscending);
    widenToCaptions();
}

void TfrmBrowser::setViewStyle(int styleIndex) { views_->setViewStyle(styleIndex); }

// Logs on every close, cancel included. ListPath holds the last list clicked, the collected-period
// file, or whatever it held before.
void TfrmBrowser::done(int result)
{
    session_.Writelog(msg("@cBrowsing") + ListPath);
    QDialog::done(result);
}

}  // namespace klv
