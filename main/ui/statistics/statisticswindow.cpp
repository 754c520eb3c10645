/*
 * A statistics dialog whose menu commands pick units through child dialogs, compute results with
 * the core statistics functions, and show them either in the chart view or in the busy grid panel,
 * with only one visible at a time. Traffic commands run through pickUnits, trafficRequest and
 * Kigyujtes; busy commands run through CoBusyCalc and busy_; answer commands run through
 * answerCommand. The menu's measure, breakdown and time-unit choices and the chosen date are read
 * from the site settings at construction and written back in done. The latest results stay in
 * chart_, busy_, trafficRows_, trafficUnits_ and busyExport_ for export and printing.
 */
#include "main/ui/statistics/statisticswindow.h"

#include "main/core/statistics/answerstatistics.h"
#include "main/core/statistics/statisticsexport.h"
#include "main/core/statistics/statisticssettings.h"
#include "main/core/statistics/statisticsunits.h"
#include "main/core/statistics/statisticswords.h"
#include "main/ui/statistics/busygridview.h"
#include "main/ui/statistics/callnumberdialog.h"
#include "main/ui/statistics/statchartview.h"
#include "main/ui/statistics/stattimedialog.h"
#include "main/ui/statistics/trunkgrouppickerdialog.h"
#include "main/ui/statistics/unitpickerdialog.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace klv {

using namespace statistics;

TStatistic::TStatistic(const MainSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), lang_(settings.LanguageIndex)
{
    setObjectName("Statistic");
    setWindowTitle(QString::fromStdString(text("%Form%")));
    ChartFX1 = new StatChartView(this);
    ChartFX1->setObjectName("ChartFX1");
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Label1 = new QLabel(Panel1);
    Label1->setObjectName("Label1");
    // The grid has no parent here; setWidget gives it to the scroll area.
    StringGrid1 = new BusyGridView;
    gridScroll_ = new QScrollArea(Panel1);
    gridScroll_->setWidget(StringGrid1);
    // A non-resizable scroll area keeps the grid at its own size hint and scrolls across the day
    // instead of shrinking it.
    gridScroll_->setWidgetResizable(false);
    Label2 = new QLabel(QString::fromStdString(text("Label2")), Panel1);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(QString::fromStdString(text("Label3")), Panel1);
    Label3->setObjectName("Label3");
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Label1);
    panelLayout->addWidget(gridScroll_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2, 1);
    bottom->addWidget(Label3);
    panelLayout->addLayout(bottom);
    // The window opens showing the chart, with the busy panel hidden.
    Panel1->hide();
    connect(StringGrid1, &BusyGridView::cellClicked, this, [this](int r, int c) { StringGrid1MouseDown(r, c); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildMenu needs the layout that already exists (it calls layout()->setMenuBar) and creates
    // the radio actions checked below, so it must run between the two.
    buildMenu();
    layout->addWidget(ChartFX1, 1);
    layout->addWidget(Panel1, 1);
    resize(1000, 640);

    // The picker dialogs are created once and reused, so their choices carry over from one command
    // to the next.
    StaTime = new TStaTime(lang_, this);
    frmStatValaszt = new TfrmStatValaszt(settings_.SiteDataPath, lang_, this);
    CallForm = new TCallForm(lang_, this);
    frmStatValGrp = new TfrmStatValGrp(settings_.SiteDataPath, lang_, this);

    // Any measure other than Price or Count checks ModDur, and any time unit other than YearMonth
    // or MonthDay checks DayHour.
    const StatSettings s = readStatSettings(settings_.SiteDataPath);
    (s.measure == Measure::Price ? ModVal : s.measure == Measure::Count ? ModPiece : ModDur)->setChecked(true);
    (s.perUnit ? ModItem : ModAll)->setChecked(true);
    (s.timeUnit == TimeUnit::YearMonth      ? YearMonth
         : s.timeUnit == TimeUnit::MonthDay ? MonthDay
                                            : DayHour)
        ->setChecked(true);
    // Month and day are kept as zero-based indexes; the requests add 1 to each.
    StaTime->setDate(s.year, s.monthIndex, s.dayIndex);
}

TStatistic::~TStatistic() = default;

std::string TStatistic::text(const char* key) const { return statisticsWords().text(key, lang_); }

QAction* TStatistic::radio(QMenu* menu, const char* name, QActionGroup* group)
{
    QAction* a = menu->addAction(QString::fromStdString(text(name)));
    a->setObjectName(name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

void TStatistic::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("ChartMenu");
    layout()->setMenuBar(bar);
    // The menu object and its menu action both take the key as their object name.
    const auto submenu = [this](QMenuBar* b, QMenu* parentMenu, const char* name) {
        QMenu* m = parentMenu ? parentMenu->addMenu(QString::fromStdString(text(name)))
                              : b->addMenu(QString::fromStdString(text(name)));
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    const auto item = [this](QMenu* m, const char* name, auto handler) {
        QAction* a = m->addAction(QString::fromStdString(text(name)));
        a->setObjectName(name);
        // Using this as the context object disconnects the handler when the window is destroyed.
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = submenu(bar, nullptr, "mnuFile");
    item(file, "mnuExp", [this] { mnuExpClick(); });
    item(file, "mnuPrint", [this] { Nyomtat1Click(); });
    item(file, "mnuExit", [this] { close(); })->setShortcut(QKeySequence("Ctrl+X"));

    QMenu* co = submenu(bar, nullptr, "mnuCo");
    item(co, "mnuCOIn", [this] { mnuCOInClick(); });
    item(co, "mnuCOOut", [this] { mnuCOOutClick(); });
    item(co, "mnuCoBusy", [this] { mnuCoBusyClick(false); });
    item(co, "mnuCoBusyGraph", [this] { mnuCoBusyClick(true); });
    QMenu* grp = submenu(bar, co, "mnuCoGrp");
    item(grp, "mnuCoTab", [this] { mnuCoTabClick(false); });
    item(grp, "mnuCoGrf", [this] { mnuCoTabClick(true); });

    QMenu* ext = submenu(bar, nullptr, "mnuExt");
    item(ext, "mnuExtOut", [this] { MellkekClick(); });
    QMenu* in = submenu(bar, ext, "mnuExtInMain");
    item(in, "mnuExtIn", [this] { mnuExtInClick(); });
    item(in, "mnuExtAn", [this] { mnuAnswxClick(); });
    item(in, "mnuRingIn", [this] { mnuRingInClick(); });
    item(in, "mnuDurIn", [this] { mnuDurInClick(); });
    item(ext, "mnuExtTab", [this] { mnuExtTabClick(false); });
    item(ext, "mnuExtGrf", [this] { mnuExtTabClick(true); });

    // The cost-centre command is a plain action on the bar, without a submenu.
    QAction* ktgh = bar->addAction(QString::fromStdString(text("mnuKtgh")));
    ktgh->setObjectName("mnuKtgh");
    connect(ktgh, &QAction::triggered, this, [this] { mnuKtghClick(); });
    QMenu* calls = submenu(bar, nullptr, "mnuCalls");
    item(calls, "mnuCallType", [this] { mnuCallTypeClick(); });
    item(calls, "mnuCallRoute", [this] { mnuCallRouteClick(); });

    QMenu* set = submenu(bar, nullptr, "mnuSet");
    // Three exclusive groups hold measure, breakdown and time unit; done, trafficRequest and
    // mnuExpClick read their checked actions.
    auto* measure = new QActionGroup(this);
    ModVal = radio(set, "ModVal", measure);
    ModPiece = radio(set, "ModPiece", measure);
    ModDur = radio(set, "ModDur", measure);
    set->addSeparator();
    auto* breakdown = new QActionGroup(this);
    ModAll = radio(set, "ModAll", breakdown);
    ModItem = radio(set, "ModItem", breakdown);
    set->addSeparator();
    auto* unit = new QActionGroup(this);
    YearMonth = radio(set, "YearMonth", unit);
    MonthDay = radio(set, "MonthDay", unit);
    DayHour = radio(set, "DayHour", unit);
    set->addSeparator();
    item(set, "Idbellts1", [this] { Idbellts1Click(); });
}

// Runs whenever the dialog finishes through accept, reject or done. A failure to write the
// settings is shown, but the dialog still closes.
void TStatistic::done(int result)
{
    StatSettings s;
    // Price is chosen when neither count nor duration is checked.
    s.measure = ModPiece->isChecked() ? Measure::Count : ModDur->isChecked() ? Measure::Duration : Measure::Price;
    s.perUnit = ModItem->isChecked();
    s.timeUnit = MonthDay->isChecked() ? TimeUnit::MonthDay
        : DayHour->isChecked()         ? TimeUnit::DayHour
                                       : TimeUnit::YearMonth;
    s.year = StaTime->year();
    s.monthIndex = StaTime->monthIndex();
    s.dayIndex = StaTime->dayIndex();
    try {
        writeStatSettings(settings_.SiteDataPath, s);
    } catch (const std::exception& e) {
        showError(e.what());
    }
    QDialog::done(result);
}

void TStatistic::showChart()
{
    ChartFX1->draw(chart_);
    showBusyPanel(false);
}

void TStatistic::showBusyPanel(bool visible)
{
    Panel1->setVisible(visible);
    ChartFX1->setVisible(!visible);
}

void TStatistic::Idbellts1Click()
{
    // Year-month passes (false, false), month-day passes (true, false) and day-hour passes (true,
    // true).
    StaTime->enableFields(!YearMonth->isChecked(), DayHour->isChecked());
    StaTime->exec();
}

TrafficRequest TStatistic::trafficRequest(int kind) const
{
    TrafficRequest r;
    r.kind = kind;
    r.measure = ModPiece->isChecked() ? Measure::Count : ModDur->isChecked() ? Measure::Duration : Measure::Price;
    r.perUnit = ModItem->isChecked();
    r.timeUnit = MonthDay->isChecked() ? TimeUnit::MonthDay
        : DayHour->isChecked()         ? TimeUnit::DayHour
                                       : TimeUnit::YearMonth;
    r.year = StaTime->year();
    // Zero-based indexes become calendar numbers, so month index 0 gives month 1.
    r.month = StaTime->monthIndex() + 1;
    r.day = StaTime->dayIndex() + 1;
    // The units are whatever codes the unit picker holds for the kind it last showed.
    r.units = frmStatValaszt->chosenCodes();
    return r;
}

bool TStatistic::pickUnits(int kind)
{
    // The kind is set before exec so that the picker shows units of that kind.
    frmStatValaszt->UnitKind = kind;
    return frmStatValaszt->exec() == QDialog::Accepted;
}

void TStatistic::unitCommand(int kind)
{
    if (!pickUnits(kind))
        return;
    const TrafficRequest r = trafficRequest(kind);
    // Only the title uses this request; Kigyujtes builds its own from the same state.
    Kigyujtes(kind, trafficTitle(r, StaTime->monthName().toStdString(), lang_));
}

void TStatistic::mnuCOInClick() { unitCommand(kCoIncoming); }
void TStatistic::mnuCOOutClick() { unitCommand(kCoOutgoing); }
void TStatistic::MellkekClick() { unitCommand(kExtOutgoing); }
void TStatistic::mnuExtInClick() { unitCommand(kExtIncoming); }
void TStatistic::mnuKtghClick() { unitCommand(kCostCentres); }

void TStatistic::mnuCallTypeClick()
{
    // Fixed codes are set, and the per-unit breakdown is forced on, without showing any picker.
    frmStatValaszt->setChosenCodes(kCallTypes, {"M", "H", "I"});
    ModItem->setChecked(true);
    const TrafficRequest r = trafficRequest(kCallTypes);
    Kigyujtes(kCallTypes, trafficTitle(r, StaTime->monthName().toStdString(), lang_));
}

void TStatistic::mnuCallRouteClick()
{
    // The patterns are passed on even when the dialog was cancelled; only the computation is
    // skipped.
    CallForm->exec();
    frmStatValaszt->setChosenCodes(kCallNumbers, CallForm->patterns());
    if (CallForm->Cancelled)
        return;
    const TrafficRequest r = trafficRequest(kCallNumbers);
    Kigyujtes(kCallNumbers, trafficTitle(r, StaTime->monthName().toStdString(), lang_));
}

void TStatistic::Kigyujtes(int kind, const std::string& title)
{
    const TrafficRequest r = trafficRequest(kind);
    // Too many units is checked before an empty selection, and each case gets its own message.
    if (r.units.size() > kMaxStatUnits) {
        showError(text("@cMaxUnits"));
        return;
    }
    if (r.units.empty()) {
        showError(text("@cNoSelect"));
        return;
    }
    TrafficValues values;
    {
        // The busy cursor covers only this block. Every early return shows the chart again but
        // leaves the panel hidden.
        BusyCursor busy;
        ChartFX1->hide();
        Panel1->hide();
        try {
            values = computeTraffic(settings_.SiteDataPath, r);
        } catch (const std::exception& e) {
            ChartFX1->show();
            showError(e.what());
            return;
        }
    }
    // With no data, the chart view reappears with its previous contents unchanged.
    if (values.status == TrafficStatus::NoData) {
        ChartFX1->show();
        showError(text("@cNoData"));
        return;
    }
    // Clearing the flag makes a later export write these traffic rows rather than busy counts.
    busyExport_ = false;
    trafficRows_ = values.rows;
    trafficUnits_ = r.units;
    fillTrafficChart(chart_, r, values, title, lang_);
    showChart();
}

void TStatistic::mnuCoBusyClick(bool graph)
{
    // Unit selection for the busy commands uses the incoming trunk kind.
    if (pickUnits(kCoIncoming))
        CoBusyCalc(graph, kCoIncoming);
}

void TStatistic::mnuCoTabClick(bool graph)
{
    // The units come from the group dialog; the unit picker's kind is still set to trunk group.
    frmStatValaszt->UnitKind = kTrunkGroup;
    frmStatValGrp->TreeKind = kTrunkGroup;
    if (frmStatValGrp->exec() == QDialog::Accepted)
        CoBusyCalc(graph, kTrunkGroup);
}

void TStatistic::mnuExtTabClick(bool graph)
{
    if (pickUnits(kExtOutgoing))
        CoBusyCalc(graph, kExtOutgoing);
}

void TStatistic::CoBusyCalc(bool graph, int kind)
{
    // The busy cursor stays for the whole call, including the pattern dialog below.
    BusyCursor busy;
    BusyRequest r;
    r.kind = kind;
    r.year = StaTime->year();
    r.month = StaTime->monthIndex() + 1;
    r.day = StaTime->dayIndex() + 1;
    r.dayMode = DayHour->isChecked();
    busyExport_ = graph;
    // The graph variant shows the chart and the table variant shows the grid panel. This is
    // switched before computing, and an error does not switch it back.
    showBusyPanel(!graph);
    // The pattern dialog is shown for every busy command, and its patterns are used whether or not
    // it was cancelled.
    CallForm->exec();
    r.patterns = CallForm->patterns();
    try {
        if (kind == kTrunkGroup) {
            const auto group = frmStatValGrp->selectedGroupId();
            // Without a selected group the command ends silently.
            if (!group)
                return;
            Database db(settings_.SiteDataPath);
            r.units = trunkGroupPorts(db, *group);
        } else {
            r.units = frmStatValaszt->chosenUnits();
        }
        const BusyTable::Status status = busy_.compute(settings_.SiteDataPath, r);
        // A result with no units ends the command without a message.
        if (status == BusyTable::Status::NoUnits)
            return;
        if (status == BusyTable::Status::BadDate) {
            showError(text("@cBadDate") + " " + std::to_string(r.year) + "." + std::to_string(r.month) + "."
                      + std::to_string(r.day));
            return;
        }
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    Label1->setText(QString::fromStdString(busyLabel(kind, r.year, StaTime->monthName().toStdString(), r.day, lang_)));
    // The table is set before scrolling so that the grid already has its full width and the scroll
    // range reaches the minute.
    StringGrid1->setTable(&busy_);
    // Start where the day's first call is.
    if (const int first = busy_.firstBusyMinute(); first >= 0)
        gridScroll_->horizontalScrollBar()->setValue(StringGrid1->minuteX(first) - 40);
    // The chart is refreshed for both the table and the graph variants, even while the grid panel
    // is showing.
    busy_.fillChart(chart_, lang_);
    ChartFX1->draw(chart_);
}

void TStatistic::StringGrid1MouseDown(int row, int column)
{
    // Row 0 is the header, and grid row r is table row r − 1.
    if (row < 1 || row > busy_.rowCount())
        return;
    // Column 0 shows the row's own text, and column c shows minute c − 1.
    const std::string cell = column == 0 ? busy_.rowText(row - 1) : busy_.cellText(row - 1, column - 1);
    Label2->setText(QString::fromStdString("Fővonal: " + busy_.rowText(row - 1) + " : " + cell));
    // A click on the unit column shows the time of minute 0.
    Label3->setText(QString::fromStdString("Időpont: " + minuteTime(std::max(column - 1, 0))));
}

void TStatistic::answerCommand(int which)
{
    if (!pickUnits(kExtAnswer))
        return;
    try {
        BusyCursor busy;
        Database db(settings_.SiteDataPath);
        const AnswerStatistics stats = computeAnswers(db, frmStatValaszt->chosenCodes());
        // 0 draws the answer ratio and 1 the average ring time; any other value draws the average
        // talk time.
        if (which == 0) {
            // When the ratio chart reports false, the command ends without redrawing.
            if (!fillAnswerRatioChart(chart_, stats, lang_))
                return;
        } else if (which == 1) {
            fillAverageRingChart(chart_, stats, lang_);
        } else {
            fillAverageTalkChart(chart_, stats, lang_);
        }
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    showChart();
}

void TStatistic::mnuAnswxClick() { answerCommand(0); }
void TStatistic::mnuRingInClick() { answerCommand(1); }
void TStatistic::mnuDurInClick() { answerCommand(2); }

void TStatistic::mnuExpClick()
{
    const std::optional<std::string> chosen =
        askSaveFile(this, {}, {}, "Szöveges formátum (*.csv);;Szöveges formátum (*.txt);;Html formátum (*.html)");
    if (!chosen)
        return;
    const QString path = QString::fromStdString(*chosen);
    const TimeUnit unit = MonthDay->isChecked() ? TimeUnit::MonthDay
        : DayHour->isChecked()                  ? TimeUnit::DayHour
                                                : TimeUnit::YearMonth;
    try {
        // A visible busy panel exports the grid, and a busy graph exports its counts. Otherwise
        // the rows and units of the last traffic computation are exported.
        if (!Panel1->isHidden())
            exportBusyGrid(path.toStdString(), busy_, unit);
        else if (busyExport_)
            exportBusyCounts(path.toStdString(), busy_);
        else
            exportTrafficValues(path.toStdString(), trafficRows_, trafficUnits_, unit);
    } catch (const std::exception& e) {
        showError(e.what());
    }
}

void TStatistic::Nyomtat1Click()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    // The printable area is measured in printer pixels, and the chart is scaled to fill it.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    if (!ChartFX1->isHidden())
        ChartFX1->render(&painter, QRectF(0, 0, page.width(), page.height()));
    else
        render(&painter);
}

}  // namespace klv
