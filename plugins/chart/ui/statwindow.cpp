/*
 * Builds the statistics dialog: a menu bar, the chart panel in the middle and a paging strip at
 * the bottom. Every chart command passes through withDatabase or prepareChart, which run a builder
 * under a busy cursor, give the panel whatever it produced and show any error afterwards; the
 * panel's redrawn signal then refreshes the paging strip. Bar clicks are routed by the chart's
 * click action into the occupancy drill-down, which records its month, day or hour level in
 * viewLevel_ and shownDay_ for the Back item. Top-N, legend and bar layout are read from the
 * settings file at start; top-N is written back in the destructor.
 */
#include "plugins/chart/ui/statwindow.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/typedfilename.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "plugins/chart/core/answerchart.h"
#include "plugins/chart/core/chartcsv.h"
#include "plugins/chart/core/chartsettings.h"
#include "plugins/chart/core/chartxls.h"
#include "plugins/chart/core/distributionchart.h"
#include "plugins/chart/core/topchart.h"
#include "plugins/chart/ui/chartpanel.h"
#include "plugins/chart/ui/chartprint.h"
#include "plugins/chart/ui/unitpicker.h"
#include "plugins/chart/ui/viewoptions.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace klv::chart {

namespace {

// The filter order has to match kDataExtensions and the choice index in mnuExportClick: index 0 is
// xls and index 1 is csv.
const char* const kDataFilters = "Excel (xls) (*.xls);;Tagolt szöveg (csv) (*.csv)";
// Indexes 0 to 3 line up with kPictureExtensions and with PictureFormat's order of Bmp, Svg, Pdf,
// Png, because mnuSaveAsClick casts the chosen index straight to that enum.
const char* const kPictureFilters = "Windows bitmap (bmp) (*.bmp);;Scalable Vector Graphics (svg) (*.svg);;"
                                    "Portable Document Format (pdf) (*.pdf);;Portabe Network Graphics (png) (*.png)";
const char* const kDataExtensions[] = {".xls", ".csv"};
const char* const kPictureExtensions[] = {".bmp", ".svg", ".pdf", ".png"};

// The chosen format decides the ending: a name gets it unless it ends in it already.
std::string withExtension(const std::string& path, const char* extension)
{
    // extension + 1 skips the leading dot, so ".csv" is passed as "csv".
    return withFormatEnding(path, {extension + 1});
}

// The chart the window shows before the first one is chosen.
ChartData designedChart()
{
    ChartData c;
    c.title = {"Grafikon"};
    // The two series have no points, so the window opens with a titled chart that shows no bars
    // until a menu command builds a real one.
    c.series = {ChartSeries{.title = "Series1", .kind = SeriesKind::Bar, .colour = kRed, .points = {}},
                ChartSeries{.title = "Series2", .kind = SeriesKind::Bar, .colour = kGreen, .points = {}}};
    return c;
}

}  // namespace

TfrmStat::TfrmStat(std::string dataFolder, QWidget* parent)
    : QDialog(parent),
      dataFolder_(std::move(dataFolder)),
      iniPath_(chartsIniPath()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName("frmStat");
    setWindowTitle("Statisztikák");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(800, 600);

    chart_ = new ChartPanel(this);
    auto* menuBar = new QMenuBar(this);
    buildMenus(menuBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(chart_, 1);
    layout->addWidget(buildBottomPanel());

    // topNClick needs mnuTop_, so it runs only after buildMenus; it ticks the stored Top item and
    // sets the menu title.
    topNClick(readTopN(iniPath_));
    const ViewSettings view = readViewSettings(iniPath_);
    // A stored legend value of zero or less means the legend is hidden, and Left is then passed as
    // the place; a positive value is taken directly as the LegendPlace.
    chart_->setLegend(view.legend > 0, view.legend > 0 ? static_cast<LegendPlace>(view.legend) : LegendPlace::Left);
    chart_->setDefaultBarLayout(view.multibar);
    chart_->setChart(designedChart());
    // This is connected after the first setChart, so updatePaging is also called directly below to
    // set up the strip for that chart.
    connect(chart_, &ChartPanel::redrawn, this, [this] { updatePaging(); });
    connect(chart_, &ChartPanel::pointClicked, this, [this](const QString& label) { chartClick(label); });
    updatePaging();

    // Made hidden right after the window; it applies [VIEW] to the chart at once.
    viewOptions_ = new TfrmViewOptions(*chart_, iniPath_, this);
    viewOptions_->hide();

    // primaryScreen can be null when there is no screen, and in that case the window keeps its
    // default position.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmStat::~TfrmStat()
{
    // An error while writing top-N is shown rather than rethrown, because an exception must not
    // leave a destructor.
    try {
        writeTopN(iniPath_, topN_);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // It is deleted explicitly so that its destructor runs while chart_, which it holds by
    // reference, still exists.
    delete viewOptions_;  // writes [VIEW]
}

QAction* TfrmStat::item(QMenu* menu, const char* name, const QString& caption, std::function<void()> handler)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // The handler is moved into the slot; using this as the receiver ends the connection when the
    // window is destroyed.
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    return action;
}

void TfrmStat::buildMenus(QMenuBar* bar)
{
    QMenu* file = bar->addMenu("&Fájl");
    file->setObjectName("mnuFile");
    item(file, "mnuExport", "Adat e&xport", [this] { mnuExportClick(); });
    item(file, "mnuCopy", "Másolás vágólapra", [this] { mnuCopyClick(); });
    item(file, "mnuSaveAs", "Mentés mint kép", [this] { mnuSaveAsClick(); });
    file->addSeparator();
    item(file, "mnuPreview", "Nyomtatási kép", [this] { mnuPreviewClick(); });
    item(file, "mnuPrint", "&Nyomtatás", [this] { mnuPrintClick(); })->setShortcut(QKeySequence("Ctrl+P"));
    item(file, "mnuPrinterSetup", "Nyomtató beállítás", [this] { mnuPrinterSetupClick(); });
    file->addSeparator();
    item(file, "mnuExit", "&Kilépés", [this] { close(); })->setShortcut(QKeySequence("Ctrl+X"));

    // Each call returns a separate closure that captures the direction, breakdown and measure by
    // value, so every menu item keeps its own triple.
    auto distribution = [this](Direction d, Breakdown b, Measure m) {
        return [this, d, b, m] {
            withDatabase([d, b, m](Database& db, ChartData& c) { buildDistributionChart(db, d, b, m, c); });
        };
    };
    struct Sub {
        const char* name;
        const char* caption;
        Breakdown breakdown;
    };
    // The loop index is cast to Measure, so these suffixes must follow Measure's enumerator order;
    // for example, item names come out as mnuOutExtValue or mnuOutPinCount.
    static const char* const measureNames[] = {"Value", "Dur", "Count"};
    static const char* const measureCaptions[] = {"Érték szerint", "Tartam szerint", "Darab szerint"};

    QMenu* out = bar->addMenu("&Kimenő forgalom");
    out->setObjectName("mnuOut");
    static const Sub outSubs[] = {{"mnuOutExt", "&Mellékekre bontva", Breakdown::Extension},
                                  {"mnuOutCsop", "&Költséghelyekre bontva", Breakdown::CostCentre},
                                  {"mnuOutGrp", "&Vonal csoportokra bontva", Breakdown::LineGroup},
                                  {"mnuOutPin", "&Pinkódokra bontva", Breakdown::Pin},
                                  {"mnuOutAcc", "&Témakódokra bontva", Breakdown::Account}};
    for (const Sub& sub : outSubs) {
        QMenu* menu = out->addMenu(sub.caption);
        menu->setObjectName(sub.name);
        for (int m = 0; m < 3; ++m)
            item(menu, (std::string(sub.name) + measureNames[m]).c_str(), measureCaptions[m],
                 distribution(Direction::Outgoing, sub.breakdown, static_cast<Measure>(m)));
    }

    QMenu* in = bar->addMenu("&Bejövő hívások");
    in->setObjectName("mnuIn");
    static const Sub inSubs[] = {{"mnuInExt", "&Mellékekre bontva", Breakdown::Extension},
                                 {"mnuInCsop", "&Költséghelyekre bontva", Breakdown::CostCentre},
                                 {"mnuInGrp", "&Vonal csoportokra bontva", Breakdown::LineGroup}};
    for (const Sub& sub : inSubs) {
        QMenu* menu = in->addMenu(sub.caption);
        menu->setObjectName(sub.name);
        // The loop starts at m = 1, so incoming submenus offer only the duration and count
        // measures, for example mnuInExtDur and mnuInExtCount.
        for (int m = 1; m < 3; ++m)
            item(menu, (std::string(sub.name) + measureNames[m]).c_str(), measureCaptions[m],
                 distribution(Direction::Incoming, sub.breakdown, static_cast<Measure>(m)));
        // Line groups get no answer items; only the extension and cost-centre submenus go on to
        // add them.
        if (sub.breakdown == Breakdown::LineGroup)
            continue;
        // Only two breakdowns reach this point, so anything that is not Extension has to be
        // CostCentre.
        const AnswerBreakdown ab =
            sub.breakdown == Breakdown::Extension ? AnswerBreakdown::Extension : AnswerBreakdown::CostCentre;
        menu->addSeparator();
        item(menu, (std::string(sub.name) + "Ratio").c_str(), "Válaszolt/Nem válaszolt arány",
             [this, ab] { withDatabase([ab](Database& db, ChartData& c) { buildAnswerRatioChart(db, ab, c); }); });
        item(menu, (std::string(sub.name) + "Ring").c_str(), "Átlagos válasz idő", [this, ab] {
            withDatabase([ab](Database& db, ChartData& c) { buildAverageTimeChart(db, ab, AverageTime::Answer, c); });
        });
        item(menu, (std::string(sub.name) + "Hold").c_str(), "Átlagos tartás idő", [this, ab] {
            withDatabase([ab](Database& db, ChartData& c) { buildAverageTimeChart(db, ab, AverageTime::Hold, c); });
        });
    }

    QMenu* busy = bar->addMenu("&Foglaltság");
    busy->setObjectName("mnuFogl");
    item(busy, "mnuFoglExt", "&Mellékekre", [this] { mnuFoglGrafClick(UnitMode::Extensions); });
    item(busy, "mnuFoglCo", "&Vonalakra", [this] { mnuFoglGrafClick(UnitMode::Lines); });
    busy->addSeparator();
    // Back starts disabled and is enabled only while a day or hour occupancy view is shown.
    mnuBack_ = item(busy, "mnuBack", "Vissza", [this] { mnuBackClick(); });
    mnuBack_->setEnabled(false);

    mnuTop_ = bar->addMenu("Top");
    mnuTop_->setObjectName("mnuTop");
    QMenu* cost = mnuTop_->addMenu("Legdrágább");
    cost->setObjectName("mnuTopCost");
    static const char* const costNames[] = {"mnuTopCostExt", "mnuTopCostPin", "mnuTopCostCsop", "mnuTopCostAcc",
                                            "mnuTopCostCalled"};
    static const char* const costCaptions[] = {"Mellék", "Pinkód", "Költséghely", "Témakód", "Hívottszám"};
    // i is cast to TopCost, so the five names and captions must follow TopCost's enumerator order;
    // the same applies to the two busiest loops below.
    for (int i = 0; i < 5; ++i)
        item(cost, costNames[i], costCaptions[i], [this, i] {
            // topN_ is read when the item runs, not when the menu is built, so the Top choice made
            // at that moment applies.
            withDatabase(
                [this, i](Database& db, ChartData& c) { buildTopCostChart(db, static_cast<TopCost>(i), topN_, c); });
        });
    QMenu* busiest = mnuTop_->addMenu("Legfoglaltabb");
    busiest->setObjectName("mnuTopBusy");
    static const char* const outNames[] = {"mnuTopOutExt", "mnuTopOutPin", "mnuTopOutCsop"};
    static const char* const outCaptions[] = {"Mellék (kimenő)", "Pinkód (kimenő)", "Költséghely (kimenő)"};
    for (int i = 0; i < 3; ++i)
        item(busiest, outNames[i], outCaptions[i], [this, i] {
            withDatabase([this, i](Database& db, ChartData& c) {
                buildTopOutDurationChart(db, static_cast<TopOutDuration>(i), topN_, c);
            });
        });
    busiest->addSeparator();
    static const char* const inNames[] = {"mnuTopInExt", "mnuTopInCo", "mnuTopInCsop"};
    static const char* const inCaptions[] = {"Mellék (bejövő)", "Vonal (bejövő)", "Költséghely (bejövő)"};
    for (int i = 0; i < 3; ++i)
        item(busiest, inNames[i], inCaptions[i], [this, i] {
            withDatabase([this, i](Database& db, ChartData& c) {
                buildTopInDurationChart(db, static_cast<TopInDuration>(i), topN_, c);
            });
        });
    item(mnuTop_, "mnuTopLongest", "Leghoszabb hívás",
         [this] { withDatabase([this](Database& db, ChartData& c) { buildLongestCallsChart(db, topN_, c); }); });
    mnuTop_->addSeparator();
    auto* group = new QActionGroup(this);
    // The action group makes the three Top items exclusive, and each item's Tag property stores
    // its n so that topNClick can tick the right one.
    for (int n : {10, 30, 50}) {
        QAction* a =
            item(mnuTop_, ("mnuTop" + std::to_string(n)).c_str(), QString("Top%1").arg(n), [this, n] { topNClick(n); });
        a->setCheckable(true);
        a->setProperty("Tag", n);
        group->addAction(a);
    }

    QMenu* view = bar->addMenu("&Nézet");
    view->setObjectName("mnuView");
    // viewOptions_ is still null while the menus are built; this handler only runs after the
    // constructor has created it.
    item(view, "mnuSettings", "Beállítások", [this] {
        viewOptions_->show();
        viewOptions_->raise();
    });
}

QWidget* TfrmStat::buildBottomPanel()
{
    pnlBottom_ = new QWidget(this);
    pnlBottom_->setObjectName("pnlBottom");
    pnlBottom_->setFixedHeight(41);
    btnPrev_ = new QPushButton("< Előző", pnlBottom_);
    btnPrev_->setObjectName("btnPrev");
    edPage_ = new QLineEdit(pnlBottom_);
    edPage_->setObjectName("edPage");
    edPage_->setFixedWidth(40);
    lblPage_ = new QLabel(pnlBottom_);
    lblPage_->setObjectName("lblPage");
    btnNext_ = new QPushButton("Következő >", pnlBottom_);
    btnNext_->setObjectName("btnNext");
    auto* layout = new QHBoxLayout(pnlBottom_);
    layout->addStretch(1);
    layout->addWidget(btnPrev_);
    layout->addWidget(edPage_);
    layout->addWidget(lblPage_);
    layout->addWidget(btnNext_);
    layout->addStretch(1);
    // One handler for both buttons, told apart by name.
    for (QPushButton* b : {btnPrev_, btnNext_})
        connect(b, &QPushButton::clicked, this, [this, b] { btnPageClick(b->objectName()); });
    // textEdited fires only for the user's typing and not for setText, so updatePaging rewriting
    // the number does not call setPage again.
    connect(edPage_, &QLineEdit::textEdited, this, [this] { edPageChange(); });
    return pnlBottom_;
}

void TfrmStat::prepareChart(const std::function<void(ChartData&)>& build)
{
    // made and error live outside the busy scope so that the cursor is restored before the chart
    // is drawn and the error box appears.
    ChartData made;
    std::string error;
    {
        BusyCursor busy;
        try {
            build(made);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    // What the builder made before an error stays on the chart.
    chart_->setChart(std::move(made));
    if (!error.empty())
        showError(error);
}

void TfrmStat::withDatabase(const std::function<void(Database&, ChartData&)>& build)
{
    prepareChart([this, &build](ChartData& c) {
        // A new Database is opened on the data folder for each build and is destroyed when the
        // builder returns or throws; prepareChart catches the throw.
        Database db(dataFolder_);
        build(db, c);
    });
}

void TfrmStat::updatePaging()
{
    const int pages = chart_->pageCount();
    const int page = chart_->page();
    // With one page or none, the whole strip is disabled. For example, page 3 of 3 enables
    // Previous and disables Next.
    pnlBottom_->setEnabled(pages > 1);
    btnPrev_->setEnabled(page > 1);
    btnNext_->setEnabled(page < pages);
    lblPage_->setText(QString("/%1 lap").arg(pages));
    // The field is rewritten only when its text differs, so a number the user has just typed keeps
    // its text and cursor.
    if (edPage_->text() != QString::number(page))
        edPage_->setText(QString::number(page));
}

void TfrmStat::btnPageClick(const QString& name)
{
    // Stepping past either end, for example to page 0, is left to setPage, which keeps the page
    // within 1 to pageCount.
    if (name == "btnPrev")
        chart_->setPage(chart_->page() - 1);
    else if (name == "btnNext")
        chart_->setPage(chart_->page() + 1);
}

void TfrmStat::edPageChange()
{
    bool ok = false;
    // Text that is not a number, including an empty field, is ignored; setPage keeps any other
    // number within range.
    const int page = edPage_->text().trimmed().toInt(&ok);
    if (ok)
        chart_->setPage(page);
}

void TfrmStat::topNClick(int n)
{
    topN_ = n;
    mnuTop_->setTitle(QString("Top%1").arg(n));
    // Submenus and plain items are not checkable and are skipped; only the Top item whose Tag
    // equals n ends up ticked.
    for (QAction* a : mnuTop_->actions())
        if (a->isCheckable())
            a->setChecked(a->property("Tag").toInt() == n);
}

void TfrmStat::chartClick(const QString& label)
{
    // OpenDay labels lead to the day view and OpenHour labels to the hour view; charts without a
    // click action ignore clicks.
    switch (chart_->chart().click) {
    case ClickAction::OpenDay:
        TerheltNapClick(label);
        break;
    case ClickAction::OpenHour:
        TerheltOraClick(label);
        break;
    case ClickAction::None:
        break;
    }
}

void TfrmStat::mnuFoglGrafClick(UnitMode mode)
{
    unitMode_ = mode;
    bool picked = false;
    // A PickUnits set by a test replaces the dialog. In both cases, cancelling returns before the
    // chart, view level or Back item changes.
    if (PickUnits) {
        picked = PickUnits(mode);
    } else {
        TfrmGetUnits picker(this);
        picked = picker.Execute(mode, dataFolder_) == QDialog::Accepted;
    }
    if (!picked)
        return;
    // unitMode_ was set above and is read inside the builder, so the month chart uses the mode
    // just picked.
    withDatabase([this](Database& db, ChartData& c) { occupancy_.buildMonth(db, unitMode_, c); });
    viewLevel_ = 0;
    mnuBack_->setEnabled(false);
}

void TfrmStat::TerheltNapClick(const QString& label)
{
    const int day = dayOfLabel(label.toStdString());
    // A day of 0 from dayOfLabel is treated as a label that names no day, and the click is
    // ignored.
    if (day == 0)
        return;
    withDatabase([this, day](Database& db, ChartData& c) { occupancy_.buildDay(db, unitMode_, day, c); });
    // The day is remembered so that Back from the hour view can rebuild the same day chart.
    shownDay_ = day;
    viewLevel_ = 1;
    mnuBack_->setEnabled(true);
}

void TfrmStat::TerheltOraClick(const QString& label)
{
    bool ok = false;
    const int hour = label.trimmed().toInt(&ok);
    if (!ok)
        return;
    // buildHour takes no database, so this goes through prepareChart directly instead of
    // withDatabase.
    prepareChart([this, hour](ChartData& c) { occupancy_.buildHour(hour, c); });
    viewLevel_ = 2;
    mnuBack_->setEnabled(true);
}

void TfrmStat::mnuBackClick()
{
    // From the day view, Back returns to the month and disables itself; from the hour view, it
    // rebuilds shownDay_ and stays enabled because one more step back remains.
    if (viewLevel_ == 1) {
        withDatabase([this](Database& db, ChartData& c) { occupancy_.buildMonth(db, unitMode_, c); });
        viewLevel_ = 0;
        mnuBack_->setEnabled(false);
    } else if (viewLevel_ == 2) {
        const int day = shownDay_;
        withDatabase([this, day](Database& db, ChartData& c) { occupancy_.buildDay(db, unitMode_, day, c); });
        viewLevel_ = 1;
    }
}

std::optional<TfrmStat::SaveChoice> TfrmStat::chooseFile(const QString& filters)
{
    // A ChooseSaveFile set by a test answers instead of the dialog and must itself return a
    // 0-based filter index.
    if (ChooseSaveFile)
        return ChooseSaveFile(filters);
    klv::SaveRequest request;
    request.folder = QString::fromStdString(dataFolder_);
    request.filters = filters.split(";;");
    const std::optional<klv::SaveChoice> chosen = askSaveChoice(this, request);
    if (!chosen)
        return std::nullopt;
    // askSaveChoice counts filters from 1, so choosing the first filter gives 1 there and 0 here.
    return SaveChoice{chosen->file, chosen->filterIndex - 1};
}

void TfrmStat::mnuExportClick()
{
    const std::optional<SaveChoice> choice = chooseFile(kDataFilters);
    // A cancelled dialog, or an index outside the two data filters, returns without writing
    // anything.
    if (!choice || choice->filter < 0 || choice->filter > 1)
        return;
    // For example, choosing the csv filter with the name "calls" writes calls.csv, while a name
    // already ending in ".csv" is kept as it is.
    const std::string path = withExtension(choice->path, kDataExtensions[choice->filter]);
    try {
        if (choice->filter == 0)
            ExportXls(path);
        else
            ExportCsv(path);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmStat::mnuSaveAsClick()
{
    const std::optional<SaveChoice> choice = chooseFile(kPictureFilters);
    if (!choice || choice->filter < 0 || choice->filter > 3)
        return;
    const std::string path = withExtension(choice->path, kPictureExtensions[choice->filter]);
    try {
        // The index is cast directly to PictureFormat, which relies on the filter list and the
        // enum sharing the order Bmp, Svg, Pdf, Png.
        SavePicture(path, static_cast<PictureFormat>(choice->filter));
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TfrmStat::ExportCsv(const std::string& path)
{
    // The CSV text is built in full from the chart shown and written in a single atomic write; a
    // failed write throws FileError with the writer's message.
    if (FsResult written = writeFileAtomic(path, chartCsv(chart_->chart())); !written)
        throw FileError(written.error);
}

void TfrmStat::ExportXls(const std::string& path) { writeChartXls(chart_->chart(), path); }

void TfrmStat::SavePicture(const std::string& path, PictureFormat format) { saveChartPicture(*chart_, path, format); }

void TfrmStat::mnuCopyClick() { QApplication::clipboard()->setImage(chart_->picture()); }

void TfrmStat::mnuPreviewClick()
{
    try {
        // A temporary form is made for each command, and its constructor resets the shared
        // printer's page to A4 with 10 mm margins each time while keeping the orientation.
        TfrmPrew(*chart_, *printer_).preview(this);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    // The panel is repainted after the preview or print whether or not it threw.
    chart_->update();
}

void TfrmStat::mnuPrintClick()
{
    try {
        TfrmPrew(*chart_, *printer_).print();
    } catch (const std::exception& e) {
        showError(e.what());
    }
    chart_->update();
}

void TfrmStat::mnuPrinterSetupClick()
{
    // A PrinterSetup set by a test replaces the page setup dialog and receives the same printer
    // that the dialog would edit.
    if (PrinterSetup) {
        PrinterSetup(*printer_);
        return;
    }
    // The dialog edits printer_ directly, so an orientation chosen here carries over into later
    // prints and previews.
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.setObjectName("PrinterSetupDialog1");
    dialog.exec();
}

}  // namespace klv::chart
