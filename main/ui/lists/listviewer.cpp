/*
 * Implements the list viewer window TReporter2. It shows a grid over a ListTableModel with a
 * separate fixed-scale track bar in place of the grid's scroll bar, menus with tool buttons that
 * mirror them, and four status panels for the list's and the filter's totals. Lists open through
 * openList, either from hotelshow, which runs its own modal loop, or from the open command's
 * browser. Profiles reorder and hide columns, and saveView writes the layout back when it changed.
 * Marks go into the list's OFFICIAL field and, with F9, into the register. reporterCount counts
 * open viewers, and the top-price view is offered only while one is open.
 */
#include "main/ui/lists/listviewer.h"

#include "common/displaytext.h"
#include "common/money.h"
#include "main/core/calls/datamodule.h"
#include "main/core/lists/callmarks.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listcolumns.h"
#include "main/core/lists/savedlists.h"
#include "main/core/lists/topprices.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/lists/gridcolumnwidths.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listfiledialogs.h"
#include "main/ui/lists/listfilterdialog.h"
#include "main/ui/lists/listtablemodel.h"
#include "main/ui/lists/profilemanager.h"
#include "main/ui/masterdata/customerregisterwindow.h"
#include "main/ui/users/windowrights.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace klv {

namespace {

// The track bar's scale: its value is the current row as a fraction of the row count in
// thirty-thousandths. For example, row 500 of 1000 sits at 15000.
constexpr int kTrackRange = 30000;

// Captions of the list columns (keys "@c" + field).
constexpr const char* kCaptionFields[] = {"EXT", "DDATE", "START",    "DUR",   "CALLED",   "CO",  "IMP", "TRF", "PIN",
                                          "ACC", "AREA",  "OFFICIAL", "N_VAL", "EXTCLASS", "OUT", "NOD", "DK"};

// Table name and folder of a list path.
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    // The folder keeps its trailing slash. For example, "LST/a.db" gives "LST/" and "a.db", while
    // "a.db" alone gives an empty folder.
    const std::string p = paths::toSlashes(path);
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return {"", p};
    return {p.substr(0, slash + 1), p.substr(slash + 1)};
}

}  // namespace

// Captions keyed by object name, the "@c" message texts used by msg, and the column captions under
// "@c" + field.
const WordTable& listViewerWords()
{
    static const WordTable table{
        {"%Form%", "Tallózás", "Browsing", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuOpen", "&Megnyitás", "&Open", ""},
        {"mnuSaveAs", "Mentés másként...", "Save as...", ""},
        {"mnuExport", "->&Export...", "->&Export...", ""},
        {"mnuPrint", "&Nyomtatás", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuSettings", "&Beállítások", "&Settings", ""},
        {"mnuFields", "&Mezők", "&Fields", ""},
        {"mnuFilter", "&Szűrés", "&Filter", ""},
        {"mnuProfile", "Profil kezelő...", "Profile manager...", ""},
        {"mnuView", "&Nézet", "&View", ""},
        {"mnuList", "L&ista", "L&ist", ""},
        {"mnuTop", "&Legdrágább hívások", "&Most expensive calls", ""},
        {"mnuInfo", "&Info", "&Info", ""},
        {"mnuHidePrivate", "Magán nevek rejtése", "Hide private names", ""},
        {"mnuHiv", "&Hivatalos", "&Official", ""},
        {"mnuMag", "&Magán", "&Private", ""},
        {"mnuIsm", "&Ismeretlen", "&Unknown", ""},
        {"btnOpen", "Megnyitás...", "Open...", ""},
        {"btnSave", "Mentés másként...", "Save as...", ""},
        {"btnExp", "Export (xls,dbf,csv,html)", "Export (xls,dbf,csv,html)", ""},
        {"btnPrint", "Nyomtatás", "Print", ""},
        {"btnCol", "Oszlopok...", "Columns...", ""},
        {"btnFilt", "Szűrés...", "Filter...", ""},
        {"btnProfil", "Profil kezelő...", "Profile manager...", ""},
        {"btnInfo", "Info", "Info", ""},
        {"nbFirst.Hint", "Első", "First", ""},
        {"nbLast.Hint", "Utolsó", "Last", ""},
        {"@cBadFile", "Sérült állomány !", "Corrupted file", ""},
        {"@cBrowse", "Tallozás: ", "Browsing:", ""},
        {"@cSaveTitl", "Exportálás", "Export", ""},
        {"@cSaveAsTitle", "Lista mentése", "Save report", ""},
        {"@cViewChange", "Nézet változás", "View changed", ""},
        {"@cViewSave", "Az oszlopok elrendezése változott. Menti a profilba?",
         "The column layout has changed. Save it into the profile?", ""},
        {"@cBadName", "A lista neve nem megfelelő, vagy nem a lista mappába mutat: ",
         "The report name is not valid or leads out of the report folder: ", ""},
        {"@cEXT", "Mellék", "Extension", ""},
        {"@cDDATE", "Dátum", "Date", ""},
        {"@cSTART", "Start", "Time", ""},
        {"@cDUR", "Tartam", "Duration", ""},
        {"@cCALLED", "Hívott szám", "Call number", ""},
        {"@cCO", "Fővonal", "CO line", ""},
        {"@cIMP", "Impulzus", "Pulse", ""},
        {"@cTRF", "Átadás", "Transfer", ""},
        {"@cPIN", "Pin kód", "PIN", ""},
        {"@cACC", "Téma kód", "Account", ""},
        {"@cAREA", "Körzet", "Area", ""},
        {"@cOFFICIAL", "Tipus", "Type", ""},
        {"@cN_VAL", "Nettó", "Price", ""},
        {"@cEXTCLASS", "Ktg.hely", "Department", ""},
        {"@cOUT", "Irány", "Dir", ""},
        {"@cNOD", "Nod", "Nod", ""},
        {"@cDK", "Díj körzet", "Service Prov.", ""},
        {"@cValue", "Érték: ", "Value: ", ""},
    };
    return table;
}

TReporter2::TReporter2(const MainSettings& settings, UserSession& session, const TDM1* dataModule, int& reporterCount,
                       std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      session_(session),
      dataModule_(dataModule),
      reporterCount_(reporterCount),
      mayDelete_(mayDelete)
{
    setObjectName("Reporter2");
    setWindowFlag(Qt::Window);
    // Counts open viewers so the top-price view can be limited to a single viewer; the destructor
    // takes the count back.
    ++reporterCount_;
    // One filter dialog lives as long as the window, so its entries stay between showings.
    filterDialog_ = new TSetRepFilt(settings_.SiteDataPath, settings_.LanguageIndex, this);

    model_ = new ListTableModel(this);
    NVSGrid = new QTableView(this);
    NVSGrid->setObjectName("NVSGrid");
    NVSGrid->setModel(model_);
    NVSGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    NVSGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    NVSGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid's own vertical scroll bar stays off; TrackBar does the vertical moving on its fixed
    // scale instead.
    NVSGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NVSGrid->horizontalHeader()->setSectionsMovable(true);
    // This row height is also what scrollCode divides the viewport by to count the rows on a page.
    NVSGrid->verticalHeader()->setDefaultSectionSize(NVSGrid->fontMetrics().height() + 6);
    NVSGrid->verticalHeader()->setVisible(false);
    NVSGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses on the grid pass through eventFilter first, for F9 and the arrow and page keys.
    NVSGrid->installEventFilter(this);
    TrackBar = new QScrollBar(Qt::Vertical, this);
    TrackBar->setObjectName("TrackBar");
    TrackBar->setRange(1, kTrackRange);
    // Steps, pages and ends move the current row at once. Dragging (SliderMove) is ignored here
    // and handled on release below.
    connect(TrackBar, &QScrollBar::actionTriggered, this, [this](int a) {
        switch (a) {
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepAdd:
        case QAbstractSlider::SliderPageStepSub:
        case QAbstractSlider::SliderToMinimum:
        case QAbstractSlider::SliderToMaximum:
            scrollCode(a);
            break;
        default:
            break;
        }
    });
    connect(TrackBar, &QScrollBar::sliderReleased, this,
            [this] { scrollCode(QAbstractSlider::SliderMove, TrackBar->sliderPosition()); });
    connect(NVSGrid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        viewChanged_ = true;
        updateFirstColumn();
    });
    connect(NVSGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { run([this, index] { cycleMark(index.row()); }); });

    auto* centre = new QWidget(this);
    auto* grid = new QHBoxLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(NVSGrid, 1);
    grid->addWidget(TrackBar);
    auto* navigator = new QWidget(centre);
    navigator->setObjectName("DBNavigator1");
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    // First and Last reuse the track bar's ToMinimum and ToMaximum codes in scrollCode.
    for (const auto& [name, icon, code] :
         {std::tuple{"nbFirst", QStyle::SP_MediaSkipBackward, int(QAbstractSlider::SliderToMinimum)},
          std::tuple{"nbLast", QStyle::SP_MediaSkipForward, int(QAbstractSlider::SliderToMaximum)}}) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        nav->addWidget(b);
        const int scroll = code;
        connect(b, &QToolButton::clicked, this, [this, scroll] { scrollCode(scroll); });
    }
    nav->addStretch(1);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(grid, 1);
    layout->addWidget(navigator);
    setCentralWidget(centre);

    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QString("StatusBar1Panel%1").arg(i));
        statusBar()->addWidget(panels_[i]);
    }
    statusBar()->setObjectName("StatusBar1");
    buildMenu();
    buildToolBar();
    // Another list is chosen in the list browser, whose right the open command mirrors.
    action("mnuOpen")->setEnabled(session_.rights().allowsPath("Reporter2", "mnuOpen"));
    listViewerWords().apply(this, settings_.LanguageIndex);
    const bool english = settings_.LanguageIndex != 0;
    // The panels show zero totals until a list opens; showListTotals and showFilterTotals replace
    // these texts.
    panels_[0]->setText(english ? "#: 0" : "#:0");
    panels_[1]->setText(qs(msg("@cValue") + "0 (0)"));
    panels_[2]->setText("Filt: 0");
    panels_[3]->setText(qs(msg("@cValue") + "0 (0)"));
    const int widths[] = {50, 200, 50, 200};
    for (int i = 0; i < 4; ++i)
        panels_[i]->setMinimumWidth(widths[i]);

    std::map<std::string, std::string> captions;
    for (const char* f : kCaptionFields)
        captions[f] = msg(std::string("@c") + f);
    model_->setCaptions(captions);

    // If profiles or lookups fail to load, the error is shown and the window still opens, with an
    // empty profile box and whatever lookups_ held.
    try {
        Database shared(settings_.SharedDataPath);
        for (const lists::ProfileName& p : lists::profileNames(shared))
            cbProfil->addItem(qs(p.name), p.id);
        lookups_ = loadLookups(settings_.SiteDataPath);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The model keeps the address of lookups_, so a later reload of lookups_ (as after F9) reaches
    // the model without setting it again.
    model_->setTextSources(&lookups_, fieldTextSettings(settings_, dataModule_));
    // activated is emitted only for the user's choice, so the setCurrentIndex call in openList
    // does not apply the profile a second time.
    connect(cbProfil, &QComboBox::activated, this, [this](int i) { run([this, i] { cbProfilChange(i); }); });
    resize(1000, 600);
}

TReporter2::~TReporter2() { --reporterCount_; }

std::string TReporter2::msg(std::string_view key) const { return listViewerWords().text(key, settings_.LanguageIndex); }

// Returns null for a name never registered through buildMenu or buildToolBar.
QAction* TReporter2::action(const char* name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Menu, profile and grid handlers go through runShowingErrors.
void TReporter2::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TReporter2::buildMenu()
{
    // Adds a named action and registers it in actions_ for action() and the tool bar. A null
    // handler leaves the wiring to the caller, as with the checkable Info items that react to
    // toggled.
    const auto add = [this](QMenu* menu, const char* name, const char* shortcut, std::function<void()> handler,
                            bool checkable = false) {
        QAction* a = menu->addAction(name);
        a->setObjectName(name);
        a->setCheckable(checkable);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        if (handler)
            connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
        actions_[name] = a;
        return a;
    };
    // The menu's own action is registered as well, so a whole menu such as mnuSettings can be
    // enabled by name.
    const auto menu = [this](const char* name) {
        QMenu* m = menuBar()->addMenu(name);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        actions_[name] = m->menuAction();
        return m;
    };
    QMenu* file = menu("mnuFile");
    add(file, "mnuOpen", "Ctrl+O", [this] { mnuOpenClick(); });
    add(file, "mnuSaveAs", nullptr, [this] { mnuSaveAsClick(); });
    add(file, "mnuExport", nullptr, [this] {
        if (exportCommand_)
            exportCommand_(*this);
    });
    add(file, "mnuPrint", "Ctrl+P", [this] {
        // The print window is the main menu's: the user's right to it is asked where it opens.
        if (printCommand_)
            printCommand_(*this);
    });
    file->addSeparator();
    add(file, "mnuExit", "Ctrl+X", [this] { close(); });
    QMenu* settingsMenu = menu("mnuSettings");
    add(settingsMenu, "mnuFields", nullptr, [this] { mnuFieldsClick(); });
    add(
        settingsMenu, "mnuFilter", nullptr, [this] { mnuFilterClick(); }, true);
    add(settingsMenu, "mnuProfile", nullptr, [this] { mnuProfileClick(); });
    QMenu* view = menu("mnuView");
    // Returning to the full list is offered only while the top-price view is on.
    add(view, "mnuList", nullptr, [this] { mnuListClick(); })->setEnabled(false);
    add(view, "mnuTop", nullptr, [this] { mnuTopClick(); });
    QAction* info = add(view, "mnuInfo", nullptr, nullptr, true);
    connect(info, &QAction::toggled, this, [this](bool on) { run([this, on] { mnuInfoClick(on); }); });
    QAction* hide = add(view, "mnuHidePrivate", nullptr, nullptr, true);
    // Hiding private names only matters with Info on; mnuInfoClick enables and disables it.
    hide->setEnabled(false);
    connect(hide, &QAction::toggled, this, [this](bool on) { run([this, on] { mnuHidePrivateClick(on); }); });

    auto* popup = new QMenu(this);
    popup->setObjectName("PopupMenu1");
    add(popup, "mnuHiv", nullptr, [this] { markSelected("H"); });
    add(popup, "mnuMag", nullptr, [this] { markSelected("M"); });
    add(popup, "mnuIsm", nullptr, [this] { markSelected("I"); });
    connect(NVSGrid, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->popup(NVSGrid->viewport()->mapToGlobal(p)); });
    // Without an export or print window the commands stay off.
    action("mnuExport")->setEnabled(false);
    action("mnuPrint")->setEnabled(false);
}

void TReporter2::buildToolBar()
{
    auto* bar = addToolBar("ToolBar1");
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each tool button triggers its menu action and follows that action's enabled state, so
    // enabling the menu entry is enough for both.
    const auto button = [this, bar](const char* name, QStyle::StandardPixmap icon, const char* follows) {
        QAction* a = bar->addAction(style()->standardIcon(icon), name);
        a->setObjectName(name);
        actions_[name] = a;
        QAction* target = action(follows);
        connect(a, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::changed, a, [a, target] { a->setEnabled(target->isEnabled()); });
        a->setEnabled(target->isEnabled());
        return a;
    };
    button("btnOpen", QStyle::SP_DialogOpenButton, "mnuOpen");
    button("btnSave", QStyle::SP_DialogSaveButton, "mnuSaveAs");
    button("btnExp", QStyle::SP_DriveNetIcon, "mnuExport");
    button("btnPrint", QStyle::SP_FileIcon, "mnuPrint");
    bar->addSeparator();
    button("btnCol", QStyle::SP_FileDialogDetailedView, "mnuFields");
    button("btnFilt", QStyle::SP_FileDialogContentsView, "mnuFilter");
    button("btnProfil", QStyle::SP_FileDialogListView, "mnuProfile");
    QAction* info = bar->addAction(style()->standardIcon(QStyle::SP_MessageBoxInformation), "btnInfo");
    info->setObjectName("btnInfo");
    info->setCheckable(true);
    actions_["btnInfo"] = info;
    // Info's button and menu item check each other. setChecked with an unchanged state emits no
    // toggled signal, so the pair does not loop.
    connect(info, &QAction::toggled, action("mnuInfo"), &QAction::setChecked);
    connect(action("mnuInfo"), &QAction::toggled, info, &QAction::setChecked);
    bar->addSeparator();
    // cbProfil only exists once this has run, so the constructor fills it after buildToolBar.
    cbProfil = new QComboBox(bar);
    cbProfil->setObjectName("cbProfil");
    cbProfil->setMinimumWidth(160);
    bar->addWidget(cbProfil);
}

void TReporter2::setExportCommand(std::function<void(TReporter2&)> command)
{
    exportCommand_ = std::move(command);
    // Enabled only with a command and an open list; openList enables it again when a list opens
    // later.
    action("mnuExport")->setEnabled(exportCommand_ && listOpen());
}

void TReporter2::setPrintCommand(std::function<void(TReporter2&)> command)
{
    printCommand_ = std::move(command);
    // Print also needs the user's right to the viewer's print entry.
    action("mnuPrint")->setEnabled(printCommand_ && listOpen() && printAllowed());
}

CommandRights TReporter2::rights() const { return session_.rights(); }

bool TReporter2::printAllowed() const { return session_.rights().allowsPath("Reporter2", "mnuPrint"); }

void TReporter2::setRegisterCommand(
    std::function<void(TReporter2&, const std::string& lastNumber, RightProof<rights::Numbers>)> command)
{
    registerCommand_ = std::move(command);
}

bool TReporter2::listOpen() const { return model_->isOpen(); }

void TReporter2::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only the moment this window becomes active matters.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // Becoming active forgets any layout change, so closing saves only changes made since the last
    // activation.
    viewChanged_ = false;
    // The top-price view is offered only while this is the single open viewer and the top view is
    // not already on.
    action("mnuTop")->setEnabled(reporterCount_ == 1 && !topView_);
    action("mnuSettings")->setEnabled(listOpen());
}

void TReporter2::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    action("mnuSettings")->setEnabled(listOpen());
    // opening_ is set by hotelshow, which opens its own list, so only a viewer shown with no list
    // brings up the browser. The queued call runs after the window has appeared.
    if (!listOpen() && !opening_) {
        // Opened from the menu without a list: the browser comes up at once.
        QMetaObject::invokeMethod(
            this, [this] { run([this] { mnuOpenClick(); }); }, Qt::QueuedConnection);
    }
}

bool TReporter2::openList(const std::string& folder, const std::string& table)
{
    try {
        // A list that cannot be opened returns false before any window state changes; the caller
        // reports it.
        model_->open(folder, table);
    } catch (const DbError&) {
        return false;
    }
    folder_ = paths::withTrailingSlash(folder);
    table_ = table;
    // A new list starts with no filter and no top view.
    filtered_ = false;
    topView_ = false;
    action("mnuFilter")->setChecked(false);
    action("mnuList")->setEnabled(false);
    action("mnuTop")->setEnabled(reporterCount_ == 1);
    // The stored columns RING, DIJCSOP, ZONA, K_DIJ and the register mark OO are not shown.
    for (int c = 0; c < model_->columnCount(); ++c) {
        const std::string field = model_->rows()->fields()[static_cast<size_t>(c)];
        // Stored fields that are not list columns stay hidden.
        NVSGrid->setColumnHidden(c, lists::listColumnIndex(field) < 0);
    }
    setWindowTitle(qs(msg("@cBrowse") + lists::listBaseName(table) + " @ " + settings_.CurSysName));
    try {
        // info_ feeds the totals panels and the profile id used just below.
        info_ = model_->rows()->list().info().value_or(lists::ListInfo{});
    } catch (const DbError&) {
        info_ = {};  // a list without a readable information row shows its rows all the same
    }
    showListTotals();
    // A profile not in the box gives -1, which clears the box and applies no profile.
    const int index = cbProfil->findData(info_.profId);
    cbProfil->setCurrentIndex(index);
    if (index >= 0)
        applyProfile(info_.profId);
    // Widths are read after the profile has moved and hidden columns, and the first column is
    // found again after both.
    readColumnWidths();
    updateFirstColumn();
    showFilterTotals(false);
    lastScroll_ = 0;
    updateTrack();
    action("mnuSettings")->setEnabled(true);
    // Export only needs a command; print also needs the right.
    action("mnuExport")->setEnabled(static_cast<bool>(exportCommand_));
    action("mnuPrint")->setEnabled(printCommand_ && printAllowed());
    return true;
}

void TReporter2::closeList()
{
    if (!listOpen())
        return;
    // Widths are written while the model still has its columns.
    writeColumnWidths();
    model_->close();
}

bool TReporter2::hotelshow()
{
    // Opens ListPath and blocks in its own event loop until closeEvent quits it. It returns false
    // without showing anything when the list cannot be opened.
    const auto [folder, table] = splitPath(ListPath);
    // opening_ keeps showEvent from bringing up the browser while this list is being shown.
    opening_ = true;
    if (!openList(folder, table)) {
        showError(msg("@cBadFile"));
        opening_ = false;
        return false;
    }
    setWindowModality(Qt::ApplicationModal);
    show();
    opening_ = false;
    QEventLoop loop;
    // modalLoop_ points at the local loop only while it runs, so closeEvent never quits a loop
    // that has already ended.
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
    return true;
}

void TReporter2::showListTotals()
{
    const bool english = settings_.LanguageIndex != 0;
    panels_[0]->setText(qs(std::string(english ? "#: " : "#: ") + std::to_string(info_.rs)));
    // The gross amount is the net plus PercentOf(VatPercent, net); the panel shows the net
    // followed by the gross in brackets.
    const double gross = info_.ne + PercentOf(settings_.VatPercent, info_.ne);
    panels_[1]->setText(qs(msg("@cValue") + CurrToStr(info_.ne) + " ( " + CurrToStr(gross) + " )"));
    // The first two panels are widened to fit their new text, with 8 pixels to spare.
    for (int i : {0, 1})
        panels_[i]->setMinimumWidth(panels_[i]->fontMetrics().horizontalAdvance(panels_[i]->text()) + 8);
}

void TReporter2::showFilterTotals(bool on)
{
    if (!on) {
        panels_[2]->clear();
        panels_[3]->clear();
        return;
    }
    // Totals are computed on demand from the model's rows, so a wait cursor is shown while they
    // are read.
    BusyCursor cursor;
    const lists::ListRows::Totals t = model_->rows()->totals();
    panels_[2]->setText(qs("Filt: " + std::to_string(t.calls)));
    const double gross = t.net + PercentOf(settings_.VatPercent, t.net);
    panels_[3]->setText(qs(CurrToStr(t.net) + " ( " + CurrToStr(gross) + " )"));
    panels_[2]->setMinimumWidth(panels_[2]->fontMetrics().horizontalAdvance(panels_[2]->text()) + 8);
}

void TReporter2::applyProfile(int profileId)
{
    // profileId_ is set even when the profile has no stored view, so saveView later writes into
    // the profile that was chosen.
    profileId_ = profileId;
    Database shared(settings_.SharedDataPath);
    const auto view = lists::readColumnView(shared, profileId);
    // With no stored view or no open list, nothing is moved.
    if (!view || !listOpen())
        return;
    viewChanged_ = true;
    QHeaderView* header = NVSGrid->horizontalHeader();
    // Each column in turn takes its place; the others shift.
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        const int logical = model_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
        if (logical < 0)
            continue;
        // A stored position beyond the header is clamped; for example, position 20 with 18
        // sections goes to 17.
        const int to = std::clamp(view->position[static_cast<size_t>(k)], 0, header->count() - 1);
        header->moveSection(header->visualIndex(logical), to);
        NVSGrid->setColumnHidden(logical, !view->visible[static_cast<size_t>(k)]);
    }
    pinn_ = view->pinn;
    pins_ = view->pins;
    extn_ = view->extn;
    // The profile's name switches go into the model's options, and all cells are repainted.
    FieldTextOptions o = model_->options();
    o.ShowExtName = extn_;
    o.ShowPinName = pinn_;
    o.ShowPinCode = pins_;
    model_->setOptions(o);
    updateFirstColumn();
}

void TReporter2::cbProfilChange(int index)
{
    // A cleared box (-1) applies nothing.
    if (index < 0)
        return;
    applyProfile(cbProfil->itemData(index).toInt());
}

void TReporter2::saveView()
{
    if (!listOpen())
        return;
    // Lists in the site data folder itself get no PROF_ID update. Both sides have trailing slashes
    // added, so "X" and "X/" compare equal.
    if (paths::withTrailingSlash(folder_) != paths::withTrailingSlash(settings_.SiteDataPath)) {
        // A saved list remembers the profile it was last looked at with.
        lists::ListTables& list = model_->rows()->list();
        if (list.db().tableExists(list.infoTable()))
            list.db().execute("UPDATE " + quoteIdent(list.infoTable()) + " SET PROF_ID = :id", {{"id", profileId_}});
    }
    // A negative profile id has no profile to write into.
    if (profileId_ < 0)
        return;
    lists::ColumnView view;
    QHeaderView* header = NVSGrid->horizontalHeader();
    for (int k = 0; k < lists::kListColumnCount; ++k) {
        const int logical = model_->fieldColumn(lists::kListColumns[static_cast<size_t>(k)]);
        // Columns this list lacks keep their own index as their position and are stored hidden.
        view.position[static_cast<size_t>(k)] = logical < 0 ? k : header->visualIndex(logical);
        view.visible[static_cast<size_t>(k)] = logical >= 0 && !NVSGrid->isColumnHidden(logical);
    }
    view.extn = extn_;
    view.pinn = pinn_;
    view.pins = pins_;
    Database shared(settings_.SharedDataPath);
    lists::writeColumnView(shared, profileId_, view);
}

std::vector<std::string> TReporter2::visibleFields() const
{
    std::vector<std::string> out;
    if (!listOpen())
        return out;
    QHeaderView* header = NVSGrid->horizontalHeader();
    // Fields in visual order, hidden ones skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!NVSGrid->isColumnHidden(logical))
            out.push_back(model_->rows()->fields()[static_cast<size_t>(logical)]);
    }
    return out;
}

void TReporter2::updateFirstColumn()
{
    QHeaderView* header = NVSGrid->horizontalHeader();
    // The first column not hidden in visual order gets the red mark; with none visible, the
    // previous choice stays.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!NVSGrid->isColumnHidden(logical)) {
            model_->setFirstColumn(logical);
            return;
        }
    }
}

void TReporter2::mnuOpenClick()
{
    // Asked before the list shown is closed: a refused browser leaves it as it is.
    if (!TfrmBrowser::mayOpen(session_, settings_.LanguageIndex)) {
        if (!listOpen())
            close();
        return;
    }
    // The current list is remembered so it can be reopened if the chosen one fails.
    const std::string previousFolder = folder_;
    const std::string previousTable = table_;
    if (listOpen()) {
        // The view is saved and the widths written before closing, because both read the open
        // list.
        saveView();
        closeList();
    }
    const std::string listPath = previousFolder + previousTable;
    std::string infoPath;
    // A store file holds its own information; otherwise the information is in the base name plus
    // ".db" in the same folder. With no previous list the path stays empty.
    if (lists::listOfStoreFile(previousTable))
        infoPath = listPath;  // a saved list's information is in its store
    else if (!previousTable.empty())
        infoPath = previousFolder + lists::listBaseName(previousTable) + ".db";
    std::optional<std::pair<std::string, std::string>> chosen;
    // chooseList, when set, replaces the browser dialog.
    if (chooseList) {
        chosen = chooseList(listPath, infoPath);
    } else {
        TfrmBrowser browser(settings_.SiteDataPath, settings_.LanguageIndex, session_, mayDelete_, this);
        browser.ListPath = listPath;
        browser.InfoPath = infoPath;
        if (browser.exec() == QDialog::Accepted)
            chosen = std::pair{browser.ListPath, browser.InfoPath};
    }
    // A cancelled choice closes the window; the earlier list was already closed above.
    if (!chosen) {
        close();
        return;
    }
    const auto [folder, table] = splitPath(chosen->first);
    // A list that fails to open is reported, and the earlier list is reopened if there was one.
    if (!openList(folder, table)) {
        showError(msg("@cBadFile"));
        if (!previousTable.empty())
            openList(previousFolder, previousTable);
    }
}

void TReporter2::mnuSaveAsClick()
{
    // A changed layout is offered for saving into the profile before the list is copied.
    if (viewChanged_
        && notify(msg("@cViewSave"), MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes,
                  msg("@cViewChange"))
            == MsgButton::Yes)
        saveView();
    std::optional<std::string> chosen;
    const std::string lst = lists::listFolder(settings_.SiteDataPath);
    // chooseSaveName, when set, replaces the save dialog.
    if (chooseSaveName)
        chosen = chooseSaveName();
    else
        chosen = askSavedListFile(this, qs(msg("@cSaveAsTitle")), lst);
    if (chosen)
        saveAs(*chosen);
}

void TReporter2::saveAs(const std::string& chosen)
{
    const std::string lst = lists::listFolder(settings_.SiteDataPath);
    const std::optional<std::string> name = lists::savedListName(lst, chosen);
    // A name that savedListName rejects is reported together with the text chosen.
    if (!name) {
        showError(msg("@cBadName") + chosen);
        return;
    }
    if (!listOpen())
        return;
    const std::string folder = folder_, table = table_;
    // The list shown, whatever it is, is what the copy holds.
    std::optional<lists::ListReplace> replace = lists::ListReplace::No;
    // Saving a list onto itself needs no question; otherwise askListReplace asks only when the
    // name is taken, and refusing stops here.
    if (!lists::sameList(folder, table, lst, *name))
        replace = askListReplace(lst, *name, settings_.LanguageIndex);
    if (!replace)
        return;
    // The list is closed during the copy and reopened afterwards, whether the copy succeeds or
    // throws.
    closeList();
    try {
        lists::saveShownListAs(folder, table, lst, *name, *replace);
    } catch (...) {
        openList(folder, table);
        throw;
    }
    openList(folder, table);
}

void TReporter2::mnuFieldsClick()
{
    if (!listOpen())
        return;
    TfrmSetField chooser(settings_.LanguageIndex, this);
    QHeaderView* header = NVSGrid->horizontalHeader();
    // The chooser gets the list columns in their current visual order, with their captions and
    // whether each is shown.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        const std::string field = model_->rows()->fields()[static_cast<size_t>(logical)];
        if (lists::listColumnIndex(field) < 0)
            continue;
        chooser.FillList(model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), field,
                         !NVSGrid->isColumnHidden(logical));
    }
    chooser.chkExtn->setChecked(extn_);
    chooser.chkPinSz->setChecked(pins_);
    chooser.chkPinn->setChecked(pinn_);
    if (chooser.exec() != QDialog::Accepted)
        return;
    viewChanged_ = true;
    extn_ = chooser.chkExtn->isChecked();
    pins_ = chooser.chkPinSz->isChecked();
    pinn_ = chooser.chkPinn->isChecked();
    // The chooser's order becomes the visual order: entry i moves to position i and is hidden or
    // shown as ticked.
    for (int i = 0; i < chooser.count(); ++i) {
        std::string field;
        const bool visible = chooser.GetChkList(i, field);
        const int logical = model_->fieldColumn(field);
        header->moveSection(header->visualIndex(logical), i);
        NVSGrid->setColumnHidden(logical, !visible);
    }
    FieldTextOptions o = model_->options();
    o.ShowExtName = extn_;
    o.ShowPinName = pinn_;
    o.ShowPinCode = pins_;
    model_->setOptions(o);
    updateFirstColumn();
}

void TReporter2::mnuFilterClick()
{
    // The menu item shows whether a filter is on, not the click.
    action("mnuFilter")->setChecked(filtered_);
    // A cancelled dialog leaves the filter and the rows as they were.
    if (!listOpen() || filterDialog_->exec() != QDialog::Accepted)
        return;
    applyFilter(*filterDialog_);
}

void TReporter2::applyFilter(const TSetRepFilt& dialog)
{
    const lists::FilterSql sql = dialog.filter().sql();
    topView_ = false;
    // An empty WHERE means no conditions. The full list comes back in rowid order, and the top
    // view is offered again.
    if (!sql.where.empty()) {
        BusyCursor cursor;
        model_->select(sql, "rowid");
        filtered_ = true;
        action("mnuFilter")->setChecked(true);
        showFilterTotals(true);
    } else {
        model_->select({}, "rowid");
        filtered_ = false;
        action("mnuFilter")->setChecked(false);
        action("mnuTop")->setEnabled(reporterCount_ == 1);
        action("mnuList")->setEnabled(false);
        showFilterTotals(false);
    }
    lastScroll_ = 0;
    updateTrack();
}

void TReporter2::mnuProfileClick()
{
    TfrmProfile manager(settings_.SharedDataPath, settings_.LanguageIndex, this);
    manager.exec();
}

void TReporter2::mnuTopClick()
{
    if (!listOpen())
        return;
    // The menu entries swap: back to the list is now offered, and the top view is not.
    action("mnuList")->setEnabled(true);
    action("mnuTop")->setEnabled(false);
    BusyCursor cursor;
    lists::TopPrices top;
    {
        // Calls only: the summary rows (no date) hold the list's totals, not a call's price.
        Statement all = model_->rows()->db().prepare("SELECT N_VAL FROM " + quoteIdent(model_->rows()->table())
                                                     + " WHERE DDATE IS NOT NULL");
        // Every call's price goes into TopPrices; its threshold then selects the calls at or above
        // it, most expensive first, with ties in rowid order.
        while (all.next())
            top.add(all.field(0).real());
    }
    lists::FilterSql filter;
    filter.where = "DDATE IS NOT NULL AND N_VAL >= :top";
    filter.params = {{"top", top.threshold()}};
    model_->select(filter, "N_VAL DESC, rowid");
    topView_ = true;
    filtered_ = false;
    action("mnuFilter")->setChecked(false);
    lastScroll_ = 0;
    updateTrack();
}

void TReporter2::mnuListClick()
{
    action("mnuList")->setEnabled(false);
    action("mnuTop")->setEnabled(reporterCount_ == 1);
    topView_ = false;
    // The full list comes back in rowid order.
    model_->select({}, "rowid");
    lastScroll_ = 0;
    updateTrack();
}

void TReporter2::mnuInfoClick(bool on)
{
    // The area text is shown only with Info on, and hiding private names is offered only then.
    action("mnuHidePrivate")->setEnabled(on);
    FieldTextOptions o = model_->options();
    o.ShowArea = on;
    model_->setOptions(o);
}

void TReporter2::mnuHidePrivateClick(bool on)
{
    FieldTextOptions o = model_->options();
    o.NoPrivateArea = on;
    model_->setOptions(o);
}

std::vector<int> TReporter2::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : NVSGrid->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Selected row numbers in ascending order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TReporter2::markSelected(const std::string& mark)
{
    if (!listOpen())
        return;
    {
        // The rows marked at once are written at once: a saved list's store flushes each commit.
        Transaction tx(model_->rows()->db());
        for (int row : selectedRows())
            model_->rows()->setField(row, "OFFICIAL", mark);
        tx.commit();
    }
    // The cache is dropped so the new marks are read back and drawn.
    model_->refresh();
}

void TReporter2::cycleMark(int row)
{
    if (!listOpen() || row < 0)
        return;
    const std::string now = model_->rows()->text(row, "OFFICIAL");
    // The mark is written only when nextMark changes it, but the rows are refreshed either way.
    const std::string next = lists::nextMark(now);
    if (next != now)
        model_->rows()->setField(row, "OFFICIAL", next);
    model_->refresh();
}

void TReporter2::writeMarksToRegister()
{
    // The selection is read before the right is asked for; nothing is done without a list or a
    // selected row.
    const std::vector<int> rows = selectedRows();
    if (!listOpen() || rows.empty())
        return;
    // The register's right guards what F9 writes there, not only the window shown after.
    const auto right = proveRight<rights::Numbers>(
        session_.rights(), ugyfelWords().text("%Form%", settings_.LanguageIndex), settings_.LanguageIndex);
    if (!right)
        return;
    std::string lastNumber;
    {
        Database site(settings_.SiteDataPath);
        lists::ListRows& r = *model_->rows();
        for (int row : rows) {
            // The number written into the register is built from the called number, the trunk
            // port's prk and SysDefKorz. A port missing from the lookups gives an empty prk.
            const auto port = lookups_.co.find(r.text(row, "CO"));
            lastNumber = lists::registerNumber(r.text(row, "CALLED"), port == lookups_.co.end() ? "" : port->second.prk,
                                               settings_.SysDefKorz);
            // The register mark returned goes into the row's OO, which the red marking compares
            // with OFFICIAL.
            const std::string oo =
                lists::writeMarkToRegister(*right, site, lastNumber, r.text(row, "OFFICIAL"), r.text(row, "OO"));
            r.setField(row, "OO", oo);
        }
    }
    model_->refresh();
    // The person names the numbers in the register, starting at the last one written.
    if (registerCommand_)
        registerCommand_(*this, lastNumber, *right);
    // The viewer's customer look-up follows the register.
    lookups_ = loadLookups(settings_.SiteDataPath);
    model_->refresh();
}

void TReporter2::updateTrack()
{
    const int64_t count = listOpen() ? model_->rows()->count() : 0;
    const int row = NVSGrid->currentIndex().isValid() ? NVSGrid->currentIndex().row() : 0;
    // The current row is scaled onto the track. For example, row 250 of 1000 gives 7500; an empty
    // list gives 0.
    lastScroll_ = count > 0 ? static_cast<int>(static_cast<int64_t>(row) * kTrackRange / count) : 0;
    // Signals are blocked so that setting the value does not feed back into scrolling.
    const QSignalBlocker block(TrackBar);
    // The track's range starts at 1, so 0 is shown as 1.
    TrackBar->setValue(std::max(1, lastScroll_));
}

void TReporter2::scrollCode(int code, int position)
{
    if (!listOpen() || model_->rowCount() == 0)
        return;
    const int count = model_->rowCount();
    const int rowHeight = std::max(1, NVSGrid->verticalHeader()->defaultSectionSize());
    // A page is the viewport's height in rows less three, at least one. For example, 300 pixels at
    // 20 per row gives 12.
    visibleRows_ = std::max(1, NVSGrid->viewport()->height() / rowHeight - 3);
    int row = NVSGrid->currentIndex().isValid() ? NVSGrid->currentIndex().row() : 0;
    switch (code) {
    case QAbstractSlider::SliderSingleStepSub:
        row -= 1;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        row += 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        row -= visibleRows_;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        row += visibleRows_;
        break;
    case QAbstractSlider::SliderToMinimum:
        row = 0;
        break;
    case QAbstractSlider::SliderToMaximum:
        row = count - 1;
        break;
    case QAbstractSlider::SliderMove:
        // Releasing the slider where it last stopped moves nothing.
        if (position == lastScroll_)
            return;
        // The slider position is scaled back to a row. For example, 15000 over 1000 rows gives row
        // 500.
        row = static_cast<int>(static_cast<int64_t>(position) * count / kTrackRange);
        break;
    default:
        return;
    }
    // Steps past either end stop at the first or the last row.
    row = std::clamp(row, 0, count - 1);
    NVSGrid->setCurrentIndex(
        model_->index(row, NVSGrid->currentIndex().isValid() ? NVSGrid->currentIndex().column() : 0));
    NVSGrid->scrollTo(NVSGrid->currentIndex());
    // After a drag the bar stays where it was released instead of snapping to the value computed
    // from the row.
    if (code == QAbstractSlider::SliderMove) {
        lastScroll_ = position;
        return;
    }
    updateTrack();
}

void TReporter2::readColumnWidths()
{
    // No widths kept yet: each column as wide as its first rows' texts.
    if (!readGridColumnWidths(*NVSGrid, *model_, settings_.SiteDataPath, GridWidths::Viewer))
        NVSGrid->resizeColumnsToContents();
}

void TReporter2::writeColumnWidths()
{
    // A failure to store the widths is shown and does not stop closing.
    try {
        writeGridColumnWidths(*NVSGrid, *model_, settings_.SiteDataPath, GridWidths::Viewer);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

bool TReporter2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NVSGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F9 is consumed here and never reaches the grid.
        if (key->key() == Qt::Key_F9) {
            run([this] { writeMarksToRegister(); });
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || key->key() == Qt::Key_PageDown
            || key->key() == Qt::Key_PageUp) {
            // The grid moves its current row first; the track update is queued, so it runs after
            // the row has changed.
            const bool handled = QMainWindow::eventFilter(watched, event);
            QMetaObject::invokeMethod(
                this, [this] { updateTrack(); }, Qt::QueuedConnection);
            return handled;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TReporter2::closeEvent(QCloseEvent* event)
{
    // The layout is saved only if it changed since the window was last activated.
    if (viewChanged_) {
        try {
            saveView();
        } catch (const std::exception& e) {
            // Closing goes on; the view stays as it was stored.
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    // The widths are written and the list closed before the window goes.
    closeList();
    QMainWindow::closeEvent(event);
    // This ends the event loop hotelshow is waiting in.
    if (modalLoop_)
        modalLoop_->quit();
}

}  // namespace klv
