/*
 * Shows the calls of one collected list table, incoming or outgoing, in a grid, with the call
 * count, the duration and (for outgoing lists) the net total in the status bar. The filter
 * dialog's SQL condition goes into filter_, which the row selection, the totals, the saved lists
 * and the frequency and occupation counts all read. Profiles from the shared database give the
 * first period and the column layout. activate reloads rows and totals each time the window
 * becomes active, and closeEvent saves a changed layout back into the current profile. showModal
 * runs a nested event loop that closeEvent quits. Menu, toolbar and profile-combo commands all go
 * through run.
 */
#include "main/ui/filters/filteredlistwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "common/timetext.h"
#include "main/core/calls/datamodule.h"
#include "main/core/lists/countchart.h"
#include "main/core/lists/exporttable.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/filters/filterdialog.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/lists/listexportcommand.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/profilemanager.h"
#include "main/ui/statistics/statisticswindow.h"
#include "platform/fs/filecontent.h"
#include "platform/gui/busycursor.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/dberror.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

namespace klv {

namespace {

// The grid's columns and their caption keys, in the grid's order.
constexpr const char* kGridFields[] = {"EXT", "DDATE", "START",    "DUR",   "CALLED",   "CO",  "IMP", "TRF", "PIN",
                                       "ACC", "AREA",  "OFFICIAL", "N_VAL", "EXTCLASS", "OUT", "NOD", "DK"};

// The bucket lengths of the resolution items.
constexpr int kResolutions[] = {60, 300, 600, 900, 3600};

}  // namespace

// Shared by every window of this class and kept between windows. applyProfile sets the name flags
// from a profile, the fields chooser sets all three, and updateTextOptions hands them to the
// model.
bool TfrmFiltout::ShowExtName = false;
bool TfrmFiltout::ShowPinName = false;
bool TfrmFiltout::ShowPinCode = false;

// Each entry is a key followed by the Hungarian and English texts. Keys without "@c" equal the
// object names that buildMenu and buildToolBar give; "@c" keys are read through msg.
const WordTable& filteredListWords()
{
    // A function-local static, built once on the first call and shared by every window.
    static const WordTable table{
        {"@cCaptOut", "Szűrt listák kimenő hívásokról", "Reports on outgoing calls", ""},
        {"@cCaptIn", "Szűrt listák bejövő hívásokról", "Reports on incoming calls", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuSave", "&Mentés", "&Save", ""},
        {"mnuExp", "&Export...", "&Export...", ""},
        {"mnuFreq", "Gyakorisági", "Frequency", ""},
        {"mnuBusy", "Foglaltsági", "Occupation", ""},
        {"mnuFreqTable", "Táblázat", "Table", ""},
        {"mnuFreqChart", "Grafikon", "Chart", ""},
        {"mnuBusyTable", "Táblázat", "Table", ""},
        {"mnuBusyChart", "Grafikon", "Chart", ""},
        {"@cRes60", "Felbontás: 1 perc", "Resolution: 1 minute", ""},
        {"@cRes300", "Felbontás: 5 perc", "Resolution: 5 minutes", ""},
        {"@cRes600", "Felbontás: 10 perc", "Resolution: 10 minutes", ""},
        {"@cRes900", "Felbontás: 15 perc", "Resolution: 15 minutes", ""},
        {"@cRes3600", "Felbontás: 1 óra", "Resolution: 1 hour", ""},
        {"mnuPrint", "&Nyomtatás", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuSettings", "Beállítások", "Settings", ""},
        {"mnuFilt", "Szűrés", "Filter", ""},
        {"mnuFields", "Mezők", "Fields", ""},
        {"btnProfil", "Profil kezelő", "Profile manager", ""},
        {"btnFields", "Mezők", "Fields", ""},
        {"btnFilt", "Szűrés", "Filter", ""},
        {"btnSave", "Mentés", "Save", ""},
        {"btnPrint", "Nyomtatás", "Print", ""},
        {"btnExport", "Export", "Export", ""},
        {"lblProfil", "&Profil:", "&Profile:", ""},
        {"@clblCnt", "Hívások száma:", "Number of calls:", ""},
        {"@clblDur", "Időtartam:", "Duration:", ""},
        {"@clblSum", "Végösszeg:", "Total:", ""},
        {"@cRING", "Csengetési idő", "Ringing time", ""},
        {"@cGGraphTOPTIT", "Gyakorisági grafikon", "Frequency chart", ""},
        {"@cBGraphTOPTIT", "Foglaltsági grafikon", "Occupation chart", ""},
        {"@cFiltRep", "Szűrt híváslista.", "Filtered call list.", ""},
        {"@cDateOfRep", "Listázás ideje: ", "Date of report: ", ""},
        {"@cSaveTitle", "Szűrt lista mentése", "Save filtered list", ""},
        {"@cBadName", "A lista neve nem megfelelő, vagy nem a lista mappába mutat: ",
         "The report name is not valid or leads out of the report folder: ", ""},
        {"@cNoDelete", "A rekord nem törölhető !", "The record cannot be deleted!", ""},
        {"@cEXT", "Mellék", "Extension", ""},
        {"@cDDATE", "Dátum", "Date", ""},
        {"@cSTART", "Start", "Start", ""},
        {"@cDUR", "Tartam", "Duration", ""},
        {"@cCALLED", "Szám", "Number", ""},
        {"@cCO", "Fövonal", "CO line", ""},
        {"@cIMP", "Impulzus", "Pulses", ""},
        {"@cTRF", "Átadás", "Transfer", ""},
        {"@cPIN", "Pinkód", "PIN", ""},
        {"@cACC", "Témakód", "Account", ""},
        {"@cAREA", "Név", "Name", ""},
        {"@cOFFICIAL", "H/M", "O/P", ""},
        {"@cN_VAL", "Érték", "Value", ""},
        {"@cEXTCLASS", "Csoport", "Department", ""},
        {"@cOUT", "Irány", "Direction", ""},
        {"@cNOD", "Nod", "Nod", ""},
        {"@cDK", "DK", "DK", ""},
    };
    return table;
}

// The direction picks both the info table that holds the saved profile id and the list table the
// grid, totals and counts read.
TfrmFiltout::TfrmFiltout(const MainSettings& settings, const TDM1* dataModule, bool incomingList, QWidget* parent)
    : QMainWindow(parent),
      IncomingList(incomingList),
      InfoTable(incomingList ? "gyujti.db" : "gyujto.db"),
      ListTable(incomingList ? "gyujti.dbf" : "gyujto.dbf"),
      settings_(settings),
      dataModule_(dataModule)
{
    setObjectName(incomingList ? "FiltIn" : "FiltOut");
    setWindowFlag(Qt::Window);
    model_ = new ListTableModel(this);
    model_->setMarksShown(false);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    // A header moved by hand marks the layout changed, so closeEvent stores it in the profile.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { viewChanged_ = true; });
    setCentralWidget(DBGrid1);

    statusBar()->setObjectName("StatusBar1");
    // Starting minimum widths of the three panels; showTotals only ever widens them.
    const int widths[] = {150, 120, 50};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QString("StatusBar1Panel%1").arg(i));
        panels_[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(panels_[i]);
    }
    buildMenu();
    buildToolBar();
    // Runs after buildMenu and buildToolBar, so the named actions and widgets already exist when
    // the texts are applied.
    filteredListWords().apply(this, settings_.LanguageIndex);
    // The panels read zero until activate computes the real totals.
    panels_[0]->setText(qs(msg("@clblCnt") + "0"));
    panels_[1]->setText(qs(msg("@clblDur") + "00:00:00"));
    panels_[2]->setText(qs(msg("@clblSum") + CurrToStr(0)));

    filterDialog_ = new TFilterform(settings_.SiteDataPath, settings_.LanguageIndex, settings_.PinMask, this);

    // Captions keyed by field name, e.g. "EXT" gets msg("@cEXT"). RING is added apart because it
    // is not one of the grid fields.
    std::map<std::string, std::string> captions;
    for (const char* f : kGridFields)
        captions[f] = msg(std::string("@c") + f);
    captions["RING"] = msg("@cRING");
    model_->setCaptions(captions);
    // The combo gets every profile in the order given, with its id as item data. Only the first
    // profile's period is copied into ki_ and vi_, which the filter dialog opens with. lookups_ is
    // filled here before the model is given its address below.
    run([this] {
        Database shared(settings_.SharedDataPath);
        for (const lists::ProfileName& p : lists::profileNames(shared)) {
            cbProfil->addItem(qs(p.name), p.id);
            if (cbProfil->count() == 1) {
                const std::optional<lists::FilterProfile> first = lists::findProfileById(shared, p.id);
                if (first) {
                    ki_ = first->dtKezd;
                    vi_ = first->dtBef;
                }
            }
        }
        lookups_ = loadLookups(settings_.SiteDataPath);
    });
    model_->setTextSources(&lookups_, fieldTextSettings(settings_, dataModule_));
    // The handler runs only when the user picks a profile, not when activate sets the index
    // itself.
    connect(cbProfil, &QComboBox::activated, this, [this](int i) { run([this, i] { cbProfilChange(i); }); });
    // Escape closes it as it closes a dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    resize(1000, 600);
}

TfrmFiltout::~TfrmFiltout() = default;

// Texts follow the language index of the settings the window was built with.
std::string TfrmFiltout::msg(std::string_view key) const
{
    return filteredListWords().text(key, settings_.LanguageIndex);
}

// Menus, menu items, resolution items and toolbar buttons are all stored under their object name.
// Resolution items join the submenu name and the seconds, e.g. "mnuBusyChart300". Unknown names
// give nullptr.
QAction* TfrmFiltout::action(const char* name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Every command passes through this one point, so all handlers report their errors the same way.
void TfrmFiltout::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TfrmFiltout::buildMenu()
{
    // A null parent makes a top-level menu on the menu bar. The menu's own action is stored so it
    // can be found by name like any item.
    const auto menu = [this](QMenu* parent, const char* name) {
        QMenu* m = parent ? parent->addMenu(name) : menuBar()->addMenu(name);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        actions_[name] = m->menuAction();
        return m;
    };
    // The shortcut is optional; nullptr leaves the item without one.
    const auto add = [this](QMenu* m, const char* name, const char* shortcut, std::function<void()> handler) {
        QAction* a = m->addAction(name);
        a->setObjectName(name);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
        actions_[name] = a;
        return a;
    };
    QMenu* file = menu(nullptr, "mnuFile");
    add(file, "mnuSave", "Ctrl+S", [this] { mnuSaveClick(); });
    add(file, "mnuExp", nullptr, [this] { mnuExpClick(); });
    // Two groups, two outputs and five resolutions make twenty items. For example, mnuBusy with
    // chart true gives the submenu "mnuBusyChart", whose item "mnuBusyChart3600" has the caption
    // of "@cRes3600" and data 3600.
    for (const auto& [group, kind] :
         {std::pair{"mnuFreq", lists::CountKind::Frequency}, std::pair{"mnuBusy", lists::CountKind::Busy}}) {
        QMenu* sub = menu(file, group);
        for (const bool chart : {false, true}) {
            const std::string name = std::string(group) + (chart ? "Chart" : "Table");
            QMenu* out = menu(sub, name.c_str());
            for (int seconds : kResolutions) {
                QAction* a = out->addAction(qs(msg("@cRes" + std::to_string(seconds))));
                a->setObjectName(qs(name + std::to_string(seconds)));
                a->setData(seconds);
                // A structured binding cannot be captured by a lambda before C++20, so kind is
                // copied into a plain local first.
                const lists::CountKind k = kind;
                connect(a, &QAction::triggered, this, [this, k, chart, seconds] {
                    run([this, k, chart, seconds] {
                        // A chart is shown at once, while a table first asks for the CSV file to
                        // write.
                        if (chart)
                            countChart(k, seconds);
                        else
                            askTableFile(k, seconds);
                    });
                });
                actions_[name + std::to_string(seconds)] = a;
            }
        }
    }
    add(file, "mnuPrint", "Ctrl+P", [this] { mnuPrintClick(); });
    add(file, "mnuExit", "Ctrl+X", [this] { close(); });
    QMenu* settingsMenu = menu(nullptr, "mnuSettings");
    add(settingsMenu, "mnuFilt", nullptr, [this] { mnuFiltClick(); });
    add(settingsMenu, "mnuFields", nullptr, [this] { mnuFieldsClick(); });
}

void TfrmFiltout::buildToolBar()
{
    auto* bar = addToolBar("ToolBar1");
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* label = new QLabel(bar);
    label->setObjectName("lblProfil");
    // cbProfil is created here. The constructor's profile loading and its activated connection
    // both need it, so buildToolBar must run before them.
    cbProfil = new QComboBox(bar);
    cbProfil->setObjectName("cbProfil");
    cbProfil->setMinimumWidth(160);
    label->setBuddy(cbProfil);
    bar->addWidget(label);
    bar->addWidget(cbProfil);
    const auto button = [this, bar](const char* name, QStyle::StandardPixmap icon, std::function<void()> handler) {
        QAction* a = bar->addAction(style()->standardIcon(icon), name);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
        actions_[name] = a;
    };
    button("btnProfil", QStyle::SP_FileDialogListView, [this] { btnProfilClick(); });
    button("btnFields", QStyle::SP_FileDialogDetailedView, [this] { mnuFieldsClick(); });
    button("btnFilt", QStyle::SP_FileDialogContentsView, [this] { mnuFiltClick(); });
    button("btnSave", QStyle::SP_DialogSaveButton, [this] { mnuSaveClick(); });
    button("btnPrint", QStyle::SP_FileIcon, [this] { mnuPrintClick(); });
    button("btnExport", QStyle::SP_DriveNetIcon, [this] { mnuExpClick(); });
}

// Blocks the caller in a local event loop until closeEvent quits it. modalLoop_ is cleared
// afterwards so that a later close does not touch the finished loop.
void TfrmFiltout::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    activate();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
}

// Each time the window becomes active, its rows and totals are read again, so changes made
// elsewhere in the meantime show up.
void TfrmFiltout::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activate();
}

void TfrmFiltout::activate()
{
    // A message shown while activating activates the window again when it goes.
    if (activating_)
        return;
    // viewChanged_ is reset once activation is done. Moves made here and the flag that
    // applyProfile sets therefore do not count as user changes to save.
    activating_ = true;
    run([this] {
        setWindowTitle(qs(msg(IncomingList ? "@cCaptIn" : "@cCaptOut")));
        int periodProfile = 0;
        {
            Database site(settings_.SiteDataPath);
            // Without an info row the profile id stays 0, and the search below falls back to the
            // first profile.
            if (const auto info = lists::readListInfo(site, InfoTable))
                periodProfile = info->profId;
            totals_ = lists::filteredTotals(site, ListTable, filter_, IncomingList);
        }
        // Only the first activation after a close opens the model and sets up the columns. Later
        // ones just select the rows again.
        const bool opening = !model_->isOpen();
        if (!opening) {
            model_->select(filter_, "rowid");
        } else {
            model_->open(settings_.SiteDataPath, ListTable);
            model_->select(filter_, "rowid");
            // Stored columns that are no list column stay hidden; incoming lists show RING in
            // the place of the value.
            for (int c = 0; c < model_->columnCount(); ++c) {
                const std::string field = model_->rows()->fields()[static_cast<size_t>(c)];
                const bool value = field == "N_VAL" || field == "RING";
                // Of N_VAL and RING, only the one valueField() names is shown. Other fields are
                // shown only if they are list columns, and OO never is.
                const bool shown = value ? field == valueField() : lists::listColumnIndex(field) >= 0 && field != "OO";
                DBGrid1->setColumnHidden(c, !shown);
            }
            const int ring = model_->fieldColumn("RING");
            const int val = model_->fieldColumn("N_VAL");
            if (IncomingList && ring >= 0 && val >= 0) {
                QHeaderView* header = DBGrid1->horizontalHeader();
                // RING takes N_VAL's visual place, so an incoming list shows its ringing time
                // where outgoing lists show the value.
                header->moveSection(header->visualIndex(ring), header->visualIndex(val));
            }
        }
        showTotals();
        int index = 0;
        // Searches items down to index 1; index 0 is the default anyway. For example, with ids
        // [5,7,9], a stored 9 selects index 2, and 0 or an unknown id selects index 0.
        for (int i = cbProfil->count() - 1; i >= 1; --i)
            if (cbProfil->itemData(i).toInt() == periodProfile) {
                index = i;
                break;
            }
        if (cbProfil->count() > 0) {
            cbProfil->setCurrentIndex(index);
            applyProfile(cbProfil->itemData(index).toInt());
        }
        updateTextOptions();
        // Each column as wide as its title and its first rows' texts: "[100] Kovács Anna" whole.
        if (opening)
            DBGrid1->resizeColumnsToContents();
    });
    viewChanged_ = false;
    activating_ = false;
}

// Incoming lists leave the sum panel empty. Each panel's minimum width grows to its text width
// plus 8 pixels and never shrinks, so the bar does not jump between totals.
void TfrmFiltout::showTotals()
{
    panels_[0]->setText(qs(msg("@clblCnt") + std::to_string(totals_.count)));
    panels_[1]->setText(qs(msg("@clblDur") + SecToTimeStr(static_cast<int>(totals_.duration))));
    panels_[2]->setText(IncomingList ? QString() : qs(msg("@clblSum") + CurrToStr(totals_.net)));
    for (QLabel* p : panels_)
        p->setMinimumWidth(std::max(p->minimumWidth(), p->fontMetrics().horizontalAdvance(p->text()) + 8));
}

// profileId_ is kept even when the profile has no stored view or the model is closed; in that case
// nothing is moved.
void TfrmFiltout::applyProfile(int profileId)
{
    profileId_ = profileId;
    Database shared(settings_.SharedDataPath);
    const auto view = lists::readColumnView(shared, profileId);
    if (!view || !model_->isOpen())
        return;
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        // Slot 12 is the value slot, so one profile entry serves N_VAL on outgoing and
        // valueField()'s column on incoming lists.
        const std::string field = k == 12 ? valueField() : lists::kListColumns[static_cast<size_t>(k)];
        const int logical = model_->fieldColumn(field);
        if (logical < 0)
            continue;
        // Stored positions are clamped to the header. A stored 40 with 20 sections moves the
        // column to position 19.
        const int to = std::clamp(view->position[static_cast<size_t>(k)], 0, header->count() - 1);
        header->moveSection(header->visualIndex(logical), to);
        DBGrid1->setColumnHidden(logical, !view->visible[static_cast<size_t>(k)]);
    }
    ShowPinName = view->pinn;
    ShowExtName = view->extn;
    updateTextOptions();
    viewChanged_ = true;
}

// Only the three name and code flags are overwritten; the model's other text options stay as they
// were.
void TfrmFiltout::updateTextOptions()
{
    FieldTextOptions o = model_->options();
    o.ShowExtName = ShowExtName;
    o.ShowPinName = ShowPinName;
    o.ShowPinCode = ShowPinCode;
    model_->setOptions(o);
}

void TfrmFiltout::cbProfilChange(int index)
{
    // activated can deliver -1, which is ignored.
    if (index >= 0)
        applyProfile(cbProfil->itemData(index).toInt());
}

void TfrmFiltout::mnuFiltClick()
{
    filterDialog_->setPeriod(ki_, vi_);
    // The value limits are offered only for outgoing lists. A cancel leaves the current filter,
    // rows and totals unchanged.
    filterDialog_->setValueEnabled(!IncomingList);
    if (filterDialog_->exec() != QDialog::Accepted)
        return;
    applyFilter();
}

// Takes the period, the lower value bound, the SQL condition and its readable text from the
// dialog's last OK. The totals are computed in their own database scope before the grid selects
// again.
void TfrmFiltout::applyFilter()
{
    ki_ = filterDialog_->periodStart();
    vi_ = filterDialog_->periodEnd();
    valueLowerBound_ = static_cast<double>(filterDialog_->minValue());
    filter_ = filterDialog_->condition().sql;
    filterText_ = filterDialog_->ConditionText();
    BusyCursor busy;
    {
        Database site(settings_.SiteDataPath);
        totals_ = lists::filteredTotals(site, ListTable, filter_, IncomingList);
    }
    if (model_->isOpen())
        model_->select(filter_, "rowid");
    DBGrid1->scrollToTop();
    showTotals();
}

void TfrmFiltout::mnuSaveClick()
{
    const std::string lst = lists::listFolder(settings_.SiteDataPath);
    std::optional<std::string> chosen;
    // The chooseSaveName hook, when set, replaces the file dialog.
    if (chooseSaveName)
        chosen = chooseSaveName();
    else
        chosen = askSavedListFile(this, qs(msg("@cSaveTitle")), lst);
    if (chosen)
        saveAs(*chosen);
}

void TfrmFiltout::saveAs(const std::string& chosen)
{
    const std::string lst = lists::listFolder(settings_.SiteDataPath);
    const std::optional<std::string> name = lists::savedListName(lst, chosen);
    // No name means the chosen text failed savedListName, and the user sees it after the
    // "@cBadName" message.
    if (!name) {
        showError(msg("@cBadName") + chosen);
        return;
    }
    const std::optional<lists::ListReplace> replace = askListReplace(lst, *name, settings_.LanguageIndex);
    // No answer from the replace question means the save is cancelled.
    if (!replace)
        return;
    lists::FilteredSave save;
    save.replace = *replace;
    save.ki = ki_;
    save.vi = vi_;
    save.valueLowerBound = valueLowerBound_;
    // The call marks are read from the dialog as it stands at save time.
    save.hiv = filterDialog_->official();
    save.mag = filterDialog_->privateCalls();
    save.ism = filterDialog_->unknown();
    // An empty combo saves profile id 0.
    save.profId = cbProfil->currentIndex() >= 0 ? cbProfil->currentData().toInt() : 0;
    BusyCursor busy;
    Database site(settings_.SiteDataPath);
    lists::saveFilteredList(site, ListTable, filter_, filterText_, lst, *name, save);
    DBGrid1->scrollToTop();
}

// Fields in visual order with hidden ones skipped; export writes exactly these columns.
std::vector<std::string> TfrmFiltout::visibleFields() const
{
    std::vector<std::string> out;
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!DBGrid1->isColumnHidden(logical))
            out.push_back(model_->rows()->fields()[static_cast<size_t>(logical)]);
    }
    return out;
}

void TfrmFiltout::mnuExpClick()
{
    // Without an open model there are no rows to export, so nothing happens.
    if (!model_->isOpen())
        return;
    PluginLibrary klvexport(exportLibrary);
    if (!klvexport.isLoaded()) {
        showMessage("klvexport.dll missing");
        return;
    }
    const int language = settings_.LanguageIndex;
    std::optional<ExportChoice> choice;
    if (chooseExportFile) {
        if (const auto chosen = chooseExportFile())
            choice = ExportChoice{chosen->first, chosen->second};
    } else {
        // Default name is the list table without its four-character extension: "gyujto.dbf" gives
        // "gyujto".
        choice = askExportFile(this, ListTable.substr(0, ListTable.size() - 4), language);
    }
    if (!choice)
        return;
    ExportedList list;
    list.fields = visibleFields();
    // Two CRLF-ended header lines: the report title, then the report time.
    list.header = msg("@cFiltRep") + "\r\n" + msg("@cDateOfRep") + DateTimeToStr(Clock::now()) + "\r\n";
    list.netTotal = !IncomingList;
    list.pinNames = ShowPinName;
    list.extNames = ShowExtName;
    list.pinCodes = ShowPinCode;
    exportListRows(settings_, klvexport, *model_, *choice, list);
}

void TfrmFiltout::mnuPrintClick()
{
    // Printing happens only when the printGrid hook is set. The title joins the time, the system
    // name and a fixed Hungarian label.
    if (printGrid)
        printGrid(*DBGrid1, DateTimeToStr(Clock::now()) + " " + settings_.CurSysName + " Szűrt lista");
}

void TfrmFiltout::mnuFieldsClick()
{
    if (!model_->isOpen())
        return;
    TfrmSetField chooser(settings_.LanguageIndex, this);
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        const std::string field = model_->rows()->fields()[static_cast<size_t>(logical)];
        // N_VAL and RING reach the chooser only as the column valueField() names. Other fields
        // must be list columns.
        const bool listed = field == valueField() || (lists::listColumnIndex(field) >= 0 && field != "N_VAL");
        if (!listed)
            continue;
        chooser.FillList(model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), field,
                         !DBGrid1->isColumnHidden(logical));
    }
    chooser.chkExtn->setChecked(ShowExtName);
    chooser.chkPinn->setChecked(ShowPinName);
    chooser.chkPinSz->setChecked(ShowPinCode);
    if (chooser.exec() != QDialog::Accepted)
        return;
    ShowExtName = chooser.chkExtn->isChecked();
    ShowPinName = chooser.chkPinn->isChecked();
    ShowPinCode = chooser.chkPinSz->isChecked();
    // Chooser entry i moves to visual position i, so the grid takes the chooser's order. Fields
    // the model lacks are skipped.
    for (int i = 0; i < chooser.count(); ++i) {
        std::string field;
        const bool visible = chooser.GetChkList(i, field);
        const int logical = model_->fieldColumn(field);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), i);
        DBGrid1->setColumnHidden(logical, !visible);
    }
    updateTextOptions();
    viewChanged_ = true;
}

void TfrmFiltout::btnProfilClick()
{
    TfrmProfile manager(settings_.SharedDataPath, settings_.LanguageIndex, this);
    // The combo is not filled again here, so profiles added in the manager do not appear in it.
    manager.exec();
}

void TfrmFiltout::askTableFile(lists::CountKind kind, int seconds)
{
    std::optional<std::string> path;
    if (chooseTableFile) {
        path = chooseTableFile();
    } else if (const auto choice = askExportFile(this, {}, settings_.LanguageIndex, "csv")) {
        path = choice->fileName;
    }
    if (path)
        countTable(kind, seconds, *path);
}

void TfrmFiltout::countTable(lists::CountKind kind, int seconds, const std::string& path)
{
    BusyCursor busy;
    Database site(settings_.SiteDataPath);
    const lists::CountGrid grid = lists::countCalls(site, ListTable, filter_, kind, seconds);
    // A failed write throws FileError, which the run wrapper of the menu command reports.
    if (const FsResult written = writeFileAtomic(path, lists::countTableText(grid)); !written)
        throw FileError(written.error);
}

void TfrmFiltout::countChart(lists::CountKind kind, int seconds)
{
    // The busy cursor and the database end with this block, before the chart window is shown.
    lists::CountGrid grid;
    {
        BusyCursor busy;
        Database site(settings_.SiteDataPath);
        grid = lists::countCalls(site, ListTable, filter_, kind, seconds);
    }
    TStatistic window(settings_, this);
    lists::fillCountChart(window.chartData(), grid,
                          msg(kind == lists::CountKind::Frequency ? "@cGGraphTOPTIT" : "@cBGraphTOPTIT"));
    window.showChart();
    // The showChart hook, when set, takes the window; otherwise it is shown modally here.
    if (showChart)
        showChart(window);
    else
        window.exec();
}

void TfrmFiltout::SaveView()
{
    if (!model_->isOpen() || cbProfil->currentIndex() < 0)
        return;
    const int id = cbProfil->currentData().toInt();
    {
        Database site(settings_.SiteDataPath);
        if (site.tableExists(InfoTable))
            site.execute("UPDATE " + quoteIdent(InfoTable) + " SET PROF_ID = :id", {{"id", id}});
    }
    Database shared(settings_.SharedDataPath);
    // A profile without a stored view starts from ColumnView::natural().
    lists::ColumnView view = lists::readColumnView(shared, id).value_or(lists::ColumnView::natural());
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        const std::string field = k == 12 ? valueField() : lists::kListColumns[static_cast<size_t>(k)];
        const int logical = model_->fieldColumn(field);
        // A column the model lacks keeps its slot number as position and is saved hidden. For
        // example, missing slot 3 is stored with position 3 and visible false.
        view.position[static_cast<size_t>(k)] = logical < 0 ? k : header->visualIndex(logical);
        view.visible[static_cast<size_t>(k)] = logical >= 0 && !DBGrid1->isColumnHidden(logical);
    }
    view.extn = ShowExtName;
    view.pinn = ShowPinName;
    lists::writeColumnView(shared, id, view, false);
}

// The layout is saved only after a change, inside run, so a failing save still lets the window
// close. Closing the model makes the next activation open and set up the columns again.
void TfrmFiltout::closeEvent(QCloseEvent* event)
{
    if (viewChanged_)
        run([this] { SaveView(); });
    model_->close();
    QMainWindow::closeEvent(event);
    if (modalLoop_)
        modalLoop_->quit();
}

}  // namespace klv
