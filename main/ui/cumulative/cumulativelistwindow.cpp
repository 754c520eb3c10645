/*
 * Runs the cumulative call-list window. It builds a list from the site database through
 * runCumulativeList, or opens a saved ".gnl" list, and keeps the rows in view_. view_ owns the
 * rows, the sort order, the row filter and the tree navigation. reshow copies the rows view_
 * currently shows, pointed to by shown_, into the grid's model, so the grid rows and shown_ line
 * up one to one; currentRow relies on that. A second panel edits the cost-limit table stored in
 * the site database. Every menu action is turned away while busy_ is set during collection.
 * Settings, column widths and one report value are written back when the window closes.
 */
#include "main/ui/cumulative/cumulativelistwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/cumulative/billinghandover.h"
#include "main/core/cumulative/charactermodelist.h"
#include "main/core/cumulative/cumulativeexport.h"
#include "main/core/cumulative/cumulativelist.h"
#include "main/core/cumulative/cumulativeprintpage.h"
#include "main/core/cumulative/desktoprequest.h"
#include "main/core/cumulative/exportchoice.h"
#include "main/core/cumulative/gnlfile.h"
#include "main/core/lists/charlistprint.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/cumulative/cumulativefilterdialog.h"
#include "main/ui/cumulative/cumulativesetupdialog.h"
#include "main/ui/cumulative/cumulativetablemodels.h"
#include "main/ui/cumulative/cumulativewords.h"
#include "main/ui/cumulative/monthpickerdialog.h"
#include "main/ui/lists/charpreviewwindow.h"
#include "main/ui/lists/fieldchooser.h"
#include "main/ui/lists/printpreviewwindow.h"
#include "main/ui/statistics/statisticswindow.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/paths.h"
#include "platform/fs/typedfilename.h"
#include "platform/gui/rawprinter.h"
#include "platform/gui/savefiledialog.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/plugin/pluginlibrary.h"
#include "platform/store/database.h"
#include "platform/store/dberror.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace klv {

using namespace cumulative;

namespace {

// The section of the program's ini file that holds PrintGraph and GCorrect; GCorrect is written
// back in closeEvent.
constexpr const char* kReportSection = "REPORT";

// Runs a command and shows what went wrong in a message.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        // Only exceptions derived from std::exception are caught; any other kind goes on to the
        // caller.
        showError(e.what());
    }
}

// Replaces only the first "%s"; a text without one comes back unchanged. For example, "Reset %s?"
// with "January" gives "Reset January?".
std::string replaceMark(std::string text, const std::string& value)
{
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, value);
}

}  // namespace

TfrmGongy::TfrmGongy(const MainSettings& settings, RightProof<rights::TotalRep> right, QWidget* parent)
    : QMainWindow(parent), settings_(settings), right_(right)
{
    setObjectName("frmGongy");
    setAttribute(Qt::WA_DeleteOnClose);
    // Two stores: the site's own data and the data shared between sites (profiles, filter.db).
    site_ = std::make_unique<Database>(settings_.SiteDataPath);
    shared_ = std::make_unique<Database>(settings_.SharedDataPath);
    gongy_ = GongySettings::read(siteFile("GONGY.INI"));
    viewFields_ = readGongyView(siteFile("gongy.set"));
    // If reading throws, a message is shown and construction goes on with the members as they
    // were.
    guarded([this] {
        IniFile ini(settings_.ExeDir + kIniFileName);
        printGraph_ = ini.readBool(kReportSection, "PrintGraph", true);
        gCorrect_ = ini.readInteger(kReportSection, "GCorrect", 360);
    });
    // Must exist before measureLineWidth, which reads its page layout.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setPageOrientation(gongy_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    measureLineWidth();
    // An Opened kind is not restored, because no file name is kept with it; kind_ then stays as
    // initialised.
    if (auto k = listKindFromNumber(gongy_.listKind); k && *k != ListKind::Opened)
        kind_ = *k;

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    NaviPanel = new QWidget(central);
    NaviPanel->setObjectName("NaviPanel");
    auto* navi = new QHBoxLayout(NaviPanel);
    navi->setContentsMargins(0, 0, 0, 0);
    auto* lbl = new QLabel(NaviPanel);
    lbl->setObjectName("lblProfil");
    cbProfil = new QComboBox(NaviPanel);
    cbProfil->setObjectName("cbProfil");
    cbProfil->setMinimumWidth(200);
    lbl->setBuddy(cbProfil);
    navi->addWidget(lbl);
    navi->addWidget(cbProfil);
    navi->addStretch();
    layout->addWidget(NaviPanel);

    panels_ = new QStackedWidget(central);
    PanelGN = new QWidget(panels_);
    PanelGN->setObjectName("PanelGN");
    auto* gn = new QVBoxLayout(PanelGN);
    gn->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new QTableView(PanelGN);
    DBGrid1->setObjectName("DBGrid1");
    listModel_ = new CumulativeListModel(this);
    DBGrid1->setModel(listModel_);
    DBGrid1->setFont(QFont(QString::fromStdString(gongy_.fontName), gongy_.fontSize));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows as high as the grid's own font needs, not the window's.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    // Widths fitted over every row: the total, the widest amount, is the last one.
    DBGrid1->horizontalHeader()->setResizeContentsPrecision(-1);
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    gn->addWidget(DBGrid1);
    panels_->addWidget(PanelGN);

    PanelKK = new QWidget(panels_);
    PanelKK->setObjectName("PanelKK");
    auto* kk = new QVBoxLayout(PanelKK);
    kk->setContentsMargins(0, 0, 0, 0);
    DBGrid2 = new QTableView(PanelKK);
    DBGrid2->setObjectName("DBGrid2");
    costModel_ = new CostLimitModel(this);
    // Each edited cost-limit row is written to the site database at once under right_; a failure
    // only shows a message.
    costModel_->store = [this](const CostLimitRow& r) {
        guarded([&] { CostLimitTable(*site_).setNameAndBudget(right_, r.key, r.name, r.yearlyBudget); });
    };
    DBGrid2->setModel(costModel_);
    DBGrid2->setContextMenuPolicy(Qt::ActionsContextMenu);
    kk->addWidget(DBGrid2);
    panels_->addWidget(PanelKK);
    layout->addWidget(panels_, 1);
    setCentralWidget(central);

    sbar = new QLabel(this);
    sbar->setObjectName("sbar");
    statusBar()->addWidget(sbar, 1);

    // The actions must exist, with their object names, before the word table is applied to the
    // window.
    buildMenu();
    gongyWords().apply(this);
    // fillProfiles blocks the combo's signals, so the profile is loaded explicitly two lines down,
    // before redisplay needs profile_.
    fillProfiles();
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { mnuStepInClick(); });
    connect(cbProfil, &QComboBox::currentIndexChanged, this, [this] { cbProfilChange(); });
    cbProfilChange();
    resize(1100, 650);
    redisplay();
}

void TfrmGongy::measureLineWidth()
{
    // The printable width in millimetres, as the page set-up leaves it.
    lineWidth_ = characterLineWidth(printer_->pageLayout().fullRect(QPageLayout::Millimeter).width());
}

TfrmGongy::~TfrmGongy() = default;

// SiteDataPath is joined with no separator added, here and for the "LST" folder.
std::string TfrmGongy::siteFile(const char* name) const { return settings_.SiteDataPath + name; }

std::string TfrmGongy::word(const char* key) const { return gongyWords().textOrKey(key); }

QString TfrmGongy::qword(const char* key) const { return QString::fromStdString(word(key)); }

void TfrmGongy::buildMenu()
{
    // Each action is ignored while busy_ is set, runs inside guarded, and is kept in actions_
    // under its object name, the key other methods use to reach it.
    auto add = [this](QMenu* menu, const char* name, std::function<void()> run, const char* keys = nullptr) {
        QAction* a = menu->addAction(QString::fromUtf8(name));
        a->setObjectName(name);
        if (keys)
            a->setShortcut(QKeySequence(QString::fromUtf8(keys)));
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            if (!busy_)
                guarded(run);
        });
        actions_[name] = a;
        return a;
    };
    auto submenu = [this](QMenu* parent, const char* name) {
        // With no parent menu, the menu goes on the menu bar; both the menu and the action that
        // opens it carry the name.
        QMenu* m = parent ? parent->addMenu(QString::fromUtf8(name)) : menuBar()->addMenu(QString::fromUtf8(name));
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    menuBar()->setObjectName("gongyMenu");
    QMenu* file = submenu(nullptr, "mnuFile");
    add(
        file, "mnuSave", [this] { mnuSaveClick(); }, "Ctrl+S");
    add(
        file, "mnuOpen", [this] { mnuOpenClick(); }, "Ctrl+O");
    add(file, "mnuExc", [this] { mnuExcClick(); });
    QMenu* billing = submenu(file, "mnuSzamla");
    add(billing, "mnuSAP", [this] { mnuSAPClick(); });
    add(billing, "mnuInvoxa", [this] { mnuInvoxaClick(); });
    file->addSeparator();
    QMenu* g2 = submenu(file, "mnuGr2D");
    add(g2, "mnuVal1", [this] { chartClick(false, ChartValue::Charge); });
    add(g2, "mnuDur1", [this] { chartClick(false, ChartValue::Duration); });
    add(g2, "mnuDar1", [this] { chartClick(false, ChartValue::Count); });
    QMenu* g3 = submenu(file, "mnuGR3D");
    add(g3, "mnuVal2", [this] { chartClick(true, ChartValue::Charge); });
    add(g3, "mnuDur2", [this] { chartClick(true, ChartValue::Duration); });
    add(g3, "mnuDar2", [this] { chartClick(true, ChartValue::Count); });
    file->addSeparator();
    // Does nothing when triggered; printTo reads only its check mark, which asks for printing by
    // cost centre.
    QAction* separate = add(file, "mnuSepar", [] {});
    separate->setCheckable(true);
    add(file, "mnuPageSet", [this] { mnuPageSetClick(); });
    add(file, "mnuPreview", [this] { mnuPreviewClick(); });
    add(
        file, "mnuPrint", [this] { mnuPrintClick(); }, "Ctrl+P");
    file->addSeparator();
    add(
        file, "mnuExit", [this] { close(); }, "Ctrl+X");

    QMenu* lists = submenu(nullptr, "mnuNew");
    add(lists, "mnuExt", [this] { newList(ListKind::Extensions); });
    add(lists, "mnuDeptExt", [this] { newList(ListKind::CostCentreExtensions); });
    add(lists, "mnuPin", [this] { newList(ListKind::Pins); });
    add(lists, "mnuDeptPin", [this] { newList(ListKind::CostCentrePins); });
    add(lists, "mnuCOGrp", [this] { newList(ListKind::TrunkGroups); });
    add(lists, "mnuAcc", [this] { newList(ListKind::Accounts); });
    lists->addSeparator();
    // Enabled only by newList, after a cost-centre extension list has been built.
    add(lists, "mnuKKRT", [this] { mnuKKRTClick(); })->setEnabled(false);

    QMenu* setup = submenu(nullptr, "mnuSetUp");
    // The check mark shows whether a row filter is active; mnuFilterClick, newList and
    // mnuExtractAllClick set it from the view.
    add(setup, "mnuFilter", [this] { mnuFilterClick(); })->setCheckable(true);
    add(setup, "mnuOptions", [this] { mnuOptionsClick(); });
    QMenu* order = submenu(setup, "mnuOrder");
    const std::pair<const char*, SortOrder> orders[] = {{"mnuFUnit", SortOrder::Unit},
                                                        {"mnuFName", SortOrder::Name},
                                                        {"mnuFCnt", SortOrder::Count},
                                                        {"mnuFVal", SortOrder::Sum},
                                                        {"mnuFNone", SortOrder::None}};
    // Makes the sort orders exclusive; the one matching the saved order starts checked.
    auto* group = new QActionGroup(this);
    for (const auto& [name, value] : orders) {
        // The order is captured by value, since the loop's binding does not outlive this pass.
        QAction* a = add(order, name, [this, sort = value] { mnuFUnitClick(sort); });
        a->setCheckable(true);
        a->setChecked(gongy_.order == value);
        group->addAction(a);
    }
    add(setup, "mnuColumns", [this] { mnuColumnsClick(); });
    // Fits the columns, then saves the new widths to "gongy.set" at once.
    add(setup, "mnuIdealCol", [this] {
        DBGrid1->resizeColumnsToContents();
        saveView();
    });
    add(setup, "mnuFont", [this] { mnuFontClick(); });

    QMenu* window = submenu(nullptr, "mnuWind");
    // Keeps the two panel actions exclusive; the sum panel starts checked because PanelGN was
    // added to the stack first.
    auto* panels = new QActionGroup(this);
    QAction* sum = add(window, "mnuSum", [this] { mnuSumClick(); });
    QAction* budget = add(window, "mnuWKKRT", [this] { mnuWKKRTClick(); });
    for (QAction* a : {sum, budget}) {
        a->setCheckable(true);
        panels->addAction(a);
    }
    sum->setChecked(true);

    // The grid's popup: the tree navigation.
    auto popup = [&](QWidget* grid, const char* name, std::function<void()> run) {
        QAction* a = new QAction(QString::fromUtf8(name), grid);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, run = std::move(run)] {
            if (!busy_)
                guarded(run);
        });
        grid->addAction(a);
        actions_[name] = a;
    };
    popup(DBGrid1, "mnuExtractAll", [this] { mnuExtractAllClick(); });
    popup(DBGrid1, "mnuLevelTop", [this] { mnuLevelTopClick(); });
    popup(DBGrid1, "mnuLevelUp", [this] { mnuLevelUpClick(); });
    popup(DBGrid1, "mnuStepIn", [this] { mnuStepInClick(); });
    popup(DBGrid2, "mnukkrtNew", [this] { mnukkrtNewClick(); });
    popup(DBGrid2, "mnuResetCol", [this] { mnuResetColClick(); });
    popup(DBGrid2, "mnukkrtReset", [this] { mnukkrtResetClick(); });
    popup(DBGrid2, "mnukkrtOpen", [this] { mnukkrtOpenClick(); });
    popup(DBGrid2, "mnukkrtSave", [this] { mnukkrtSaveClick(); });
}

void TfrmGongy::fillProfiles()
{
    // Clearing and refilling would fire currentIndexChanged; callers load the profile themselves
    // afterwards.
    const QSignalBlocker block(cbProfil);
    cbProfil->clear();
    // Without the table the combo stays empty, and cbProfilChange then leaves profile_ as it was.
    if (!shared_->tableExists("filter.db"))
        return;
    Statement st = shared_->prepare("SELECT \"Profile\", \"Prof_ID\" FROM \"filter.db\" ORDER BY rowid");
    // Each item's data is the profile id, which cbProfilChange reads back.
    while (st.next())
        cbProfil->addItem(QString::fromStdString(st.field(0).text()), QVariant::fromValue(st.field(1).integer()));
    const int chosen = cbProfil->findText(QString::fromStdString(gongy_.defaultProfile));
    // The saved default is matched by exact text; if it is not found, the first profile is taken.
    cbProfil->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

// Loads the chosen profile into profile_ without redrawing; it takes effect in the next newList
// and the next reshow.
void TfrmGongy::cbProfilChange()
{
    if (cbProfil->currentIndex() < 0)
        return;
    const int id = cbProfil->currentData().toInt();
    // A profile that another window made without its site rows would list nothing.
    ensureProfileNodes(*shared_, id);
    // If nothing can be read, the previous profile stays.
    if (auto p = readCumulativeProfile(*shared_, id))
        profile_ = *p;
}

// Keeps the view's order; the two mobile columns appear only when the profile has tmob set.
std::vector<std::string> TfrmGongy::visibleFields() const
{
    std::vector<std::string> fields;
    for (const ViewField& f : viewFields_)
        if (f.visible && isListColumn(f.name) && ((f.name != "MOBIL" && f.name != "MOB_ND") || profile_.tmob))
            fields.push_back(f.name);
    return fields;
}

// Must run while the model still holds the old data set, which is why reshow calls it before
// replacing the data; a view field with no grid column keeps its stored width.
void TfrmGongy::rememberColumnWidths()
{
    // The grid's columns are the fields of the rows it shows, which need not be the view's
    // visible fields any more (the column chooser, the profile's mobile columns).
    const std::vector<ExportField>& fields = listModel_->dataSet().fields;
    for (size_t c = 0; c < fields.size(); ++c)
        for (ViewField& f : viewFields_)
            if (f.name == fields[c].name)
                f.width = DBGrid1->columnWidth(static_cast<int>(c));
}

void TfrmGongy::applyColumnWidths()
{
    const std::vector<ExportField>& fields = listModel_->dataSet().fields;
    for (size_t c = 0; c < fields.size(); ++c)
        for (const ViewField& f : viewFields_)
            if (f.name == fields[c].name) {
                const int column = static_cast<int>(c);
                // A column nobody has sized yet is as wide as its title needs ("Mobil szám", not
                // "obil szám").
                int width = f.width == kNoColumnWidth
                    ? std::max(f.width, DBGrid1->horizontalHeader()->sectionSizeHint(column))
                    : f.width;
                // Amounts, counts and times are never cut: a cut number reads as another one.
                if (fields[c].kind != ExportKind::Text)
                    width = std::max(width, static_cast<const QAbstractItemView*>(DBGrid1)->sizeHintForColumn(column));
                DBGrid1->setColumnWidth(column, width);
            }
}

void TfrmGongy::saveView()
{
    rememberColumnWidths();
    writeGongyView(siteFile("gongy.set"), viewFields_);
}

void TfrmGongy::setTitle()
{
    // An opened list is titled by its file path.
    if (kind_ == ListKind::Opened) {
        setWindowTitle(qword("@cGongyCapt1") + " " + QString::fromStdString(listSource_));
        return;
    }
    static const std::map<ListKind, const char*> titles{
        {ListKind::Extensions, "@cExtLst"},    {ListKind::CostCentreExtensions, "@cCsopELst"},
        {ListKind::Pins, "@cPinLst"},          {ListKind::CostCentrePins, "@cCsopPLst"},
        {ListKind::TrunkGroups, "@cCOGRPLst"}, {ListKind::Accounts, "@cAccLst"}};
    // Every kind other than Opened needs an entry in the map, or at throws.
    setWindowTitle(gongyWords().qtext("%Form%") + " - " + qword(titles.at(kind_)));
}

// Reloads the rows from their source, then redraws both panels, the title and the status bar.
void TfrmGongy::redisplay()
{
    std::vector<CumulativeRow> rows;
    // With no opened file, the rows come from the site's "gongy.dbf" table; if it is missing, the
    // list is empty.
    if (listSource_.empty()) {
        if (site_->tableExists("gongy.dbf"))
            rows = readCumulativeTable(*site_, "gongy.dbf");
    } else {
        rows = readGnlFile(listSource_);
    }
    view_.setRows(std::move(rows));
    view_.setOrder(gongy_.order);
    reshow();

    std::vector<QString> captions{qword("@cKod"), qword("@cNev")};
    const QLocale locale = localeOf(currentLanguage());
    for (int m = 1; m <= 12; ++m) {
        QString name = locale.standaloneMonthName(m);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        captions.push_back(name);
    }
    for (const char* k : {"@cKK_HO", "@cOssz", "@cAtlag", "@cTul"})
        captions.push_back(qword(k));
    // The cost-limit grid is refilled only when its table exists; otherwise it keeps its earlier
    // rows.
    if (site_->tableExists(kCostLimitTable))
        costModel_->setRows(CostLimitTable(*site_).rows(), captions);
    DBGrid2->resizeColumnsToContents();
    setTitle();
    // The status bar shows the datum of the first shown row, or nothing when no row is shown.
    sbar->setText(QString::fromStdString(shown_.empty() ? std::string() : shown_.front()->datum));
}

void TfrmGongy::newList(ListKind kind)
{
    // A list can only be built once a collected period exists in the site data.
    if (!collectedPeriod(*site_)) {
        showWarning(word("@cNoPeriod"));
        return;
    }
    DesktopChoices c;
    c.kind = kind;
    c.siteFolder = settings_.SiteDataPath;
    c.profile = profile_;
    c.settings = gongy_;
    c.valuedCallsOnly = valuedCallsOnly_;
    c.trunkGroups = trunkGroups_;
    c.siteName = settings_.CurSysName;
    c.noCodeName = word("@cNoCode");
    c.totalName = word("@cEndTotal");
    // Worked out before the view is reset, so if it throws, the current list stays as it was.
    const CumulativeRequest request = desktopRequest(*site_, c);

    // A new list is shown whole: the row filter and the tree navigation of the last one go.
    view_.extractAll();
    actions_["mnuFilter"]->setChecked(false);
    reshow();

    // While set, menu actions, popup entries and closing are refused, because processEvents below
    // lets them through.
    busy_ = true;
    cancelRequested_ = false;
    QProgressDialog progress(qword("@cCollect"), QString(), 0, 1000, this);
    progress.setObjectName("frmGProgr");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    connect(&progress, &QProgressDialog::canceled, this, [this] { cancelRequested_ = true; });
    CumulativeCallbacks callbacks;
    callbacks.progress = [&](const ProgressInfo& p) {
        if (p.total > 0)
            progress.setValue(static_cast<int>(p.done * 1000 / p.total));
        sbar->setText(QString::fromStdString(p.status));
        QApplication::processEvents();
    };
    // runCumulativeList polls this; the dialog's canceled signal sets it.
    callbacks.cancelRequested = [this] { return cancelRequested_; };
    CumulativeResult result;
    try {
        result = runCumulativeList(*site_, request, callbacks);
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
    progress.close();
    kind_ = kind;
    gongy_.listKind = static_cast<int>(kind);
    // With the source cleared, redisplay reads the rows from the site table.
    listSource_.clear();
    actions_["mnuSave"]->setEnabled(true);
    actions_["mnuKKRT"]->setEnabled(kind == ListKind::CostCentreExtensions);
    redisplay();
    // Fits the columns to the new data after redisplay has filled the grid.
    DBGrid1->resizeColumnsToContents();
    if (!result.treeCycles.empty()) {
        // The codes of every cycle are joined with ", " into the message's "%s"; cycles {A, B} and
        // {C} give "A, B, C".
        std::string nodes;
        for (const auto& cycle : result.treeCycles)
            for (const std::string& code : cycle)
                nodes += (nodes.empty() ? "" : ", ") + code;
        showWarning(replaceMark(word("@cTreeCycle"), nodes));
    }
}

std::string TfrmGongy::fileFor(const QString& title, const QString& filter, bool save)
{
    // When set, askFile replaces both dialogs with the same title, filter and direction.
    if (askFile)
        return askFile(title, filter, save);
    const QString folder = QString::fromStdString(settings_.SiteDataPath + "LST");
    if (save) {
        SaveRequest request;
        request.title = title;
        request.folder = folder;
        request.filters = filter.split(";;");
        request.objectName = "GongySave";
        // A cancelled save dialog yields a default SaveChoice; callers treat an empty file as no
        // choice.
        return askSaveChoice(this, request).value_or(SaveChoice{}).file;
    }
    // The open dialog starts in the site's "LST" folder and returns an empty string when
    // cancelled.
    return QFileDialog::getOpenFileName(this, title, folder, filter).toStdString();
}

void TfrmGongy::mnuSaveClick()
{
    std::string path = fileFor(qword("@cSaveTitle"), qword("@cSvOpFiltGnl"), true);
    if (path.empty())
        return;
    // A saved list is a ".gnl" file, whatever ending the name had, so that the open dialog shows it.
    path = withFormatEnding(path, {"gnl"});
    // Writes only the rows currently shown, after the filter and the tree navigation.
    writeGnlFile(shown_, path, settings_.VatPercent);
}

void TfrmGongy::mnuOpenClick()
{
    const std::string path = fileFor(qword("@cOpenTitle"), qword("@cSvOpFiltGnl"), false);
    if (!path.empty())
        openList(path);
}

void TfrmGongy::openList(const std::string& path)
{
    // The result is thrown away; the file is read again by redisplay.
    readGnlFile(path);  // a file that is not a list is refused before the window changes
    listSource_ = path;
    kind_ = ListKind::Opened;
    // An opened list cannot be saved again or recorded into the cost limits.
    actions_["mnuSave"]->setEnabled(false);
    actions_["mnuKKRT"]->setEnabled(false);
    redisplay();
}

void TfrmGongy::mnuExcClick()
{
    // The current panel decides which data are exported and the proposed file name.
    const bool costLimit = panels_->currentWidget() == PanelKK;
    constexpr qsizetype kFormats = 6;
    const QStringList filters = qword("@cSaveFiltXls").split(";;").mid(0, kFormats);
    // The dialog offers the format and the folder of the last export; the format chosen decides
    // the writer and the ending.
    IniFile ini(settings_.ExeDir + kIniFileName);
    const ExportChoice last = readExportChoice(ini);
    SaveRequest request;
    request.title = qword("@cSaveTitle");
    request.objectName = "GongySave";
    request.filters = filters;
    // The choice index counts from 1; a stored index outside the offered formats falls back to the
    // first.
    request.filterIndex = last.index >= 1 && last.index <= filters.size() ? last.index : 1;
    request.folder = QString::fromStdString(
        !last.folder.empty() && paths::folderExists(last.folder) ? last.folder : settings_.SiteDataPath);
    request.proposedName = costLimit ? "kkrt" : "total";
    request.replaceText = replaceMark(word("@cOverwrite"), "%1");
    request.replaceCaption = word("@cAttention");
    const std::optional<SaveChoice> chosen = askSaveChoice(this, request);
    if (!chosen)
        return;
    const std::string& path = chosen->file;
    // The format and the file are remembered before writing, so they stay even if writing fails or
    // is cancelled.
    writeExportChoice(ini, chosen->filterIndex, path);
    const std::string madeAt = DateTimeToStr(Clock::now());
    ExportDataSet exported;
    std::string textTitle, htmlTitle;
    if (costLimit) {
        std::vector<std::string> captions;
        // The cost-limit captions are read from the grid's headers, so the export matches what is
        // shown.
        for (int c = 0; c < costModel_->columnCount(); ++c)
            captions.push_back(costModel_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
        exported = costLimitDataSet(costModel_->rows(), captions);
        textTitle = costLimitTextTitle(madeAt);
        htmlTitle = costLimitHtmlTitle(madeAt);
    } else {
        exported = listModel_->dataSet();
        const std::string period = shown_.empty() ? std::string() : shown_.front()->datum;
        textTitle = listTextTitle(madeAt, period);
        htmlTitle = listHtmlTitle(madeAt, period);
    }
    // 2 is CSV, 3 text, 4 HTML, 5 XML and 6 the billing file; any other index, 1 included, writes
    // XLS.
    switch (chosen->filterIndex) {
    case 2:
        WriteListCsv(exported, path);
        break;
    case 3:
        WriteListTxt(exported, path, textTitle);
        break;
    case 4:
        WriteListHtml(exported, path, htmlTitle);
        break;
    case 5:
        WriteListXml(exported, path);
        break;
    // Writes the shown list rows whichever panel is current, and asks for a month first.
    case 6: {
        const Date today = Clock::now().date;
        char offered[16];
        // The current year and month are offered, four and two digits with a dot; the buffer
        // leaves room for the terminating zero.
        std::snprintf(offered, sizeof offered, "%04d.%02d", today.year, today.month);
        std::string answer = offered;
        std::optional<BillingMonth> month;
        // Asks again until parseBillingMonth accepts the text, offering the last text typed;
        // cancelling leaves without writing a file.
        while (!month) {
            const std::optional<std::string> typed = askText(word("@cBillTitle"), word("@cBillDate"), answer);
            if (!typed)
                return;
            answer = *typed;
            month = parseBillingMonth(answer);
        }
        std::vector<CumulativeRow> rows;
        for (const CumulativeRow* r : shown_)
            rows.push_back(*r);
        WriteBillingDbf(rows, path, *month, settings_.VatPercent);
        break;
    }
    default:
        WriteListXls(exported, path);
        break;
    }
}

void TfrmGongy::printTo(QPrinter& printer)
{
    static const std::map<ListKind, const char*> titles{
        {ListKind::Extensions, "@cExtLst"},    {ListKind::CostCentreExtensions, "@cCsopELst"},
        {ListKind::Pins, "@cPinLst"},          {ListKind::CostCentrePins, "@cCsopPLst"},
        {ListKind::TrunkGroups, "@cCOGRPLst"}, {ListKind::Accounts, "@cAccLst"}};
    PrintTexts texts;
    texts.title = qword("qrlTitle");
    // The site's name, then the opened file's path or the list's title.
    texts.listName = QString::fromStdString(settings_.CurSysName) + ": "
        + (kind_ == ListKind::Opened ? QString::fromStdString(listSource_) : qword(titles.at(kind_)));
    texts.printedAt = qword("qrlPrTime") + " " + QString::fromStdString(DateTimeToStr(Clock::now()));
    texts.period = qword("qrlIdoszak") + " " + QString::fromStdString(shown_.empty() ? "" : shown_.front()->datum);
    texts.pageWord = qword("qrlPage");
    PrintOptions options;
    options.font = DBGrid1->font();
    options.perCostCentre = actions_["mnuSepar"]->isChecked();
    std::vector<std::string> centres;
    // One cost centre per shown row, in the same order as the data set's rows, for printing by
    // cost centre.
    for (const CumulativeRow* r : shown_)
        centres.push_back(r->ktgh);
    // The orientation is set from the settings on every print, so preview and print agree.
    printer.setPageOrientation(gongy_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printCumulativeList(printer, listModel_->dataSet(), centres, texts, options);
}

void TfrmGongy::mnuPreviewClick()
{
    // Without PrintGraph, the preview is the character-mode one.
    if (!printGraph_) {
        mnPreviewClickChar();
        return;
    }
    printer_->setPageOrientation(gongy_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    TPrevForm preview(
        *printer_, [this](QPrinter& p) { printTo(p); }, settings_.LanguageIndex, this);
    preview.exec();
    // A print asked for from the preview goes through the print dialog again.
    if (preview.PrintRequested)
        mnuPrintClick();
}

void TfrmGongy::mnuPrintClick()
{
    if (!printGraph_) {
        mnPrintClickChar();
        return;
    }
    // printDialog, when set, replaces the dialog and decides whether to print.
    const bool go = printDialog ? printDialog(*printer_) : [this] {
        QPrintDialog dialog(printer_.get(), this);
        dialog.setObjectName("Nyomtat");
        return dialog.exec() == QDialog::Accepted;
    }();
    if (go)
        printTo(*printer_);
}

void TfrmGongy::mnuPageSetClick()
{
    // Set before the dialog, so the dialog starts with the saved orientation.
    printer_->setPageOrientation(gongy_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (pageSetupDialog)
        pageSetupDialog(*printer_);
    else
        QPageSetupDialog(printer_.get(), this).exec();
    // Afterwards the line width and the orientation follow the new page; closeEvent writes the
    // orientation back to "GONGY.INI".
    measureLineWidth();
    gongy_.landscape = printer_->pageLayout().orientation() == QPageLayout::Landscape;
}

std::unique_ptr<RawPrintJob> TfrmGongy::rawJobForPrinter()
{
    // Qualified, because this member hides the free function of the same name; rawJob, when set,
    // replaces it.
    return rawJob ? rawJob(*printer_) : klv::rawJobForPrinter(*printer_);
}

std::vector<std::string> TfrmGongy::characterLines() const
{
    const std::string period = shown_.empty() ? std::string() : shown_.front()->datum;
    // The list kind's number chooses the character-mode layout; each line fits lineWidth_
    // characters.
    return characterModeLines(listModel_->dataSet(), period, characterListType(static_cast<int>(kind_)), lineWidth_);
}

void TfrmGongy::mnPrintClickChar()
{
    const bool go =
        printDialog ? printDialog(*printer_) : QPrintDialog(printer_.get(), this).exec() == QDialog::Accepted;
    if (!go)
        return;
    // Measured again because the print dialog may have changed the page.
    measureLineWidth();
    const std::unique_ptr<RawPrintJob> job = rawJobForPrinter();
    if (!job->supportsRaw()) {
        showError(word("@cPrnError") + " " + job->printerName() + " " + word("@cCharPrnNotSupported"));
        return;
    }
    // Every line in the printer's OEM code page, with CR LF.
    lists::CharPrinterBytes bytes(true);
    for (const std::string& line : characterLines())
        bytes.line(line, true);
    // The steps stop at the first one that fails, and that job's error text is shown.
    if (!job->begin(windowTitle().toStdString()) || !job->write(bytes.take()) || !job->end())
        showError(word("@cPrnError") + "\n" + job->errorText());
}

void TfrmGongy::mnPreviewClickChar()
{
    const std::unique_ptr<RawPrintJob> job = rawJobForPrinter();
    if (!job->supportsRaw()) {
        showError(word("@cPrnError") + " " + job->printerName() + " " + word("@cCharPrnNotSupported"));
        return;
    }
    lists::CharPreviewText preview;
    for (const std::string& line : characterLines())
        preview.line(line, true);
    TfrmCharPrev window(settings_.LanguageIndex, this);
    window.prepare(printer_->pageLayout().orientation() == QPageLayout::Landscape, lineWidth_);
    window.setText(preview.text());
    // Captures the job by reference, valid because the window runs modally inside this method; the
    // text the window hands over is converted for the printer.
    window.printText = [this, &job](const std::string& text) {
        if (!job->begin(windowTitle().toStdString()) || !job->write(lists::previewTextToPrinter(text)) || !job->end())
            showError(word("@cPrnError") + "\n" + job->errorText());
    };
    window.exec();
}

void TfrmGongy::mnuColumnsClick()
{
    TfrmSetField chooser(settings_.LanguageIndex, this);
    // The name switches belong to the call lists.
    for (QCheckBox* box : {chooser.chkExtn, chooser.chkPinn, chooser.chkPinSz})
        box->hide();
    for (const ViewField& f : viewFields_)
        if (isListColumn(f.name))
            chooser.FillList(listFieldCaption(f.name), f.name, f.visible);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // Names and check marks are read in the chooser's order, which reorderGongyView takes as the
    // new column order.
    std::vector<std::pair<std::string, bool>> chosen;
    for (int i = 0; i < chooser.count(); ++i) {
        std::string name;
        const bool checked = chooser.GetChkList(i, name);
        chosen.emplace_back(name, checked);
    }
    reorderGongyView(viewFields_, chosen);
    reshow();
    saveView();
}

void TfrmGongy::mnuFontClick()
{
    QFont current = DBGrid1->font();
    current.setFamily(QString::fromStdString(gongy_.fontName));
    // The saved size is used only when it is positive; otherwise the grid's current size is kept.
    if (gongy_.fontSize > 0)
        current.setPointSize(gongy_.fontSize);
    std::optional<QFont> chosen;
    if (askFont) {
        chosen = askFont(current);
    } else {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, this);
        if (ok)
            chosen = f;
    }
    if (!chosen)
        return;
    DBGrid1->setFont(*chosen);
    // Rows follow the new font's height, as in the constructor.
    DBGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(*chosen).height() + 4);
    rememberColumnWidths();
    // Widths are remembered, then applied again, so number columns widen to the new font while
    // text columns keep their width.
    applyColumnWidths();
    gongy_.fontName = chosen->family().toStdString();
    // Kept in the settings, which closeEvent writes to "GONGY.INI".
    gongy_.fontSize = chosen->pointSize();
}

void TfrmGongy::chartClick(bool everyRow, ChartValue value)
{
    std::vector<const CumulativeRow*> rows;
    // Either every shown row is a series, or only the current row; with no row there is no chart.
    if (everyRow)
        rows = shown_;
    else if (const CumulativeRow* r = currentRow())
        rows.push_back(r);
    if (rows.empty())
        return;
    // Directions in the chart's order; the mobile devices' balance only with the charges.
    std::vector<std::pair<Direction, const char*>> directions{{kLocal, "@cChartLegLoc"},
                                                              {kDomestic, "@cChartLegNat"},
                                                              {kMobile, "@cChartLegMob"},
                                                              {kInternational, "@cChartLegInt"}};
    const bool devices = value == ChartValue::Charge;
    // Four direction points, plus one for the devices with charges: 5 points, the device point at
    // index 4.
    const int points = static_cast<int>(directions.size()) + (devices ? 1 : 0);

    TStatistic window(settings_, this);
    statistics::StatChart& chart = window.chartData();
    chart.openData(static_cast<int>(rows.size()), points);
    for (size_t d = 0; d < directions.size(); ++d)
        chart.setPointLabel(static_cast<int>(d), word(directions[d].second));
    if (devices)
        chart.setPointLabel(points - 1, "Mobil eszköz");
    for (size_t s = 0; s < rows.size(); ++s) {
        const CumulativeRow& r = *rows[s];
        chart.setLegend(static_cast<int>(s), r.nev);
        for (size_t d = 0; d < directions.size(); ++d) {
            const DirectionSums& sums = r.dir[directions[d].first];
            // Charges as they are; durations in seconds and counts, both as doubles.
            const double v = value == ChartValue::Charge ? sums.charge
                : value == ChartValue::Duration          ? static_cast<double>(sums.seconds)
                                                         : static_cast<double>(sums.count);
            chart.setValue(static_cast<int>(s), static_cast<int>(d), v);
        }
        if (devices)
            chart.setValue(static_cast<int>(s), points - 1, r.mobNd);
    }
    if (!everyRow)
        chart.heading = word("@cChartTopTit1") + " " + rows.front()->nev;
    chart.subTitle = word(value == ChartValue::Duration ? "@cChartBotTit2" : "@cChartBotTit1");
    window.showChart();
    window.exec();
    // After a chart of every row, the grid's current row goes back to the first.
    if (everyRow && listModel_->rowCount() > 0)
        DBGrid1->setCurrentIndex(listModel_->index(0, 0));
}

void TfrmGongy::mnuInvoxaClick()
{
    // The online invoicing plug-in is outside the system: without it nothing happens.
    PluginLibrary billink("Billink");
    using ExpSzla = void (*)(const char*, const char*, uint8_t, int32_t, double, double);
    // A missing library or entry point leaves without doing anything.
    const auto entry = billink.symbol<ExpSzla>("ExpSzla");
    if (!entry)
        return;
    // Day numbers of the collected period, or 0 and 0 when there is none.
    double from = 0, to = 0;
    if (const auto period = collectedPeriod(*site_)) {
        from = period->first.dayNumber();
        to = period->second.dayNumber();
    }
    // Called once for each shown structure row that has a cost centre.
    for (const CumulativeRow* r : shown_)
        if (r->isStructure() && !r->ktgh.empty())
            entry(settings_.SharedDataPath.c_str(), r->ktgh.c_str(), 4, settings_.SysID, from, to);
    if (listModel_->rowCount() > 0)
        DBGrid1->setCurrentIndex(listModel_->index(0, 0));
}

void TfrmGongy::mnuSAPClick()
{
    PluginLibrary finlink("Finlink");
    using ExpSAP = void (*)(const char*, const char*, uint8_t, int32_t);
    // With the library loaded, only the current row's unit is sent, and the method returns even if
    // the entry point or current row is missing.
    if (finlink.isLoaded()) {
        if (auto entry = finlink.symbol<ExpSAP>("ExpSAP"); entry && currentRow())
            entry(settings_.SharedDataPath.c_str(), currentRow()->egyseg.c_str(), 4, settings_.SysID);
        return;
    }
    // Without the library, a text file is written from the site data; a non-empty result is shown
    // in the status bar.
    const std::string written = WriteSapTextFile(*site_, settings_.SapFile, settings_.VatPercent);
    if (!written.empty())
        sbar->setText(QString::fromStdString(written));
}

const CumulativeRow* TfrmGongy::currentRow() const
{
    const int row = DBGrid1->currentIndex().row();
    // Maps the grid row to shown_ by position; no current index, row -1, gives null.
    return row >= 0 && row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)] : nullptr;
}

void TfrmGongy::mnuFUnitClick(SortOrder order)
{
    gongy_.order = order;
    // Redisplays rather than reshows, so the rows are read again before the new order is applied.
    redisplay();
}

void TfrmGongy::showPanel(bool costLimit)
{
    panels_->setCurrentWidget(costLimit ? PanelKK : PanelGN);
    // Also checks the matching window action when the switch comes from code, as in mnuKKRTClick.
    actions_[costLimit ? "mnuWKKRT" : "mnuSum"]->setChecked(true);
    // Save and Open work on the list only, so they are hidden on the cost-limit panel.
    actions_["mnuSave"]->setVisible(!costLimit);
    actions_["mnuOpen"]->setVisible(!costLimit);
}

void TfrmGongy::mnuSumClick() { showPanel(false); }

void TfrmGongy::mnuWKKRTClick() { showPanel(true); }

void TfrmGongy::reshow()
{
    // New rows reset the grid's columns: the widths they had are kept for them.
    rememberColumnWidths();
    // shown_ holds pointers into view_'s rows; the grid rows are built from it in the same order.
    shown_ = view_.shown();
    std::vector<CumulativeRow> copy;
    for (const CumulativeRow* r : shown_)
        copy.push_back(*r);
    listModel_->setData(listDataSet(copy, visibleFields(), settings_.VatPercent, settings_.PinMask));
    applyColumnWidths();
}

void TfrmGongy::mnuExtractAllClick()
{
    // Drops both the row filter and the tree navigation.
    view_.extractAll();
    actions_["mnuFilter"]->setChecked(false);
    reshow();
}

void TfrmGongy::mnuFilterClick()
{
    // A new dialog starts empty, so its condition replaces the whole filter; closing it with no
    // values clears the filter.
    TSetGongyFilt dialog(this);
    dialog.exec();
    view_.setFilter(dialog.condition());
    actions_["mnuFilter"]->setChecked(!view_.filter().empty());
    reshow();
}

void TfrmGongy::mnuOptionsClick()
{
    TGongySetup dialog(*shared_, *site_, settings_, this);
    dialog.ProfileName = gongy_.defaultProfile;
    // The last switch lives only in this window and is not part of the saved settings.
    dialog.setSwitches(gongy_.subscriptionFees, gongy_.feeSource, gongy_.roundNet, valuedCallsOnly_);
    dialog.exec();
    // Lets the dialog finish its own work before its values are read.
    dialog.FormClose();
    gongy_.defaultProfile = dialog.ProfileName;
    gongy_.subscriptionFees = dialog.subscriptionFees();
    gongy_.feeSource = dialog.feeSource();
    gongy_.roundNet = dialog.roundNet();
    valuedCallsOnly_ = dialog.valuedCallsOnly();
    // Kept only in memory and passed into the next newList.
    trunkGroups_ = dialog.includedGroups();
    // Profiles are reloaded because the dialog may have changed them; the profile is loaded
    // explicitly because fillProfiles blocks the signals.
    fillProfiles();
    cbProfilChange();
}

void TfrmGongy::mnuLevelTopClick()
{
    view_.levelTop();
    reshow();
}

void TfrmGongy::mnuLevelUpClick()
{
    if (const CumulativeRow* r = currentRow()) {
        // A copy is passed, so the argument stays valid even if the view's rows change during the
        // call.
        const CumulativeRow row = *r;
        view_.levelUp(row);
        reshow();
    }
}

void TfrmGongy::mnuStepInClick()
{
    if (const CumulativeRow* r = currentRow()) {
        const CumulativeRow row = *r;
        view_.stepIn(row);
        reshow();
    }
}

void TfrmGongy::mnuKKRTClick()
{
    // Only the two cost-centre list kinds can be recorded.
    if (kind_ != ListKind::CostCentreExtensions && kind_ != ListKind::CostCentrePins)
        return;
    const int current = Clock::now().date.month - 1;
    THoSelForm picker(this);
    // The current month goes in counting from 0; 0 comes back when nothing is chosen.
    const int month = picker.Execute(current);
    if (month == 0)
        return;
    // Records every row of the view, not only the shown ones, into the chosen month.
    CostLimitTable(*site_).recordMonth(right_, view_.rows(), month, word("@cEndTotal"));
    redisplay();
    showPanel(true);
}

void TfrmGongy::mnukkrtNewClick()
{
    if (!askYesNo(word("@cNewKKRT"), false))
        return;
    CostLimitTable(*site_).clear(right_);
    redisplay();
}

void TfrmGongy::mnuResetColClick()
{
    const int col = DBGrid2->currentIndex().column();
    // Only month columns can be reset, from kFirstMonth up to kBudget, which is excluded.
    if (col < CostLimitModel::kFirstMonth || col >= CostLimitModel::kBudget)
        return;
    const std::string name = costModel_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    if (!askYesNo(replaceMark(word("@cResetCol"), name), false))
        return;
    // Columns become month numbers from 1: column kFirstMonth resets month 1.
    CostLimitTable(*site_).resetMonth(right_, col - CostLimitModel::kFirstMonth + 1);
    redisplay();
}

void TfrmGongy::mnukkrtResetClick()
{
    if (!askYesNo(word("@cResetAll"), false))
        return;
    CostLimitTable(*site_).resetAllMonths(right_);
    redisplay();
}

void TfrmGongy::mnukkrtOpenClick()
{
    const std::string path = fileFor(qword("@cOpenKKRT"), qword("@cSvOpFiltdBF"), false);
    if (path.empty())
        return;
    try {
        CostLimitTable(*site_).openFrom(right_, path);
    } catch (const CostLimitFileError& e) {
        showError(word("@cNotKKRT") + "\n" + e.what());
        return;
    }
    redisplay();
}

void TfrmGongy::mnukkrtSaveClick()
{
    std::string path = fileFor(qword("@cSaveKKRT"), qword("@cSvOpFiltdBF"), true);
    if (path.empty())
        return;
    // ".dbf" is added only when the name has no ending at all.
    if (std::filesystem::path(path).extension().empty())
        path += ".dbf";
    CostLimitTable(*site_).saveTo(path);
}

void TfrmGongy::closeEvent(QCloseEvent* event)
{
    // The window deletes itself on close, so it must not close while a collection is running.
    if (busy_) {
        event->ignore();
        return;
    }
    // The profile shown in the combo becomes the default for the next opening.
    gongy_.defaultProfile = cbProfil->currentText().toStdString();
    // Each save is guarded on its own, so one failure does not stop the others.
    guarded([this] { gongy_.write(siteFile("GONGY.INI")); });
    guarded([this] { saveView(); });
    guarded([this] { IniFile(settings_.ExeDir + kIniFileName).writeInteger(kReportSection, "GCorrect", gCorrect_); });
    event->accept();
}

}  // namespace klv
