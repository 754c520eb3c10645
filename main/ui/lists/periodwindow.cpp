/*
 * Implements the listing period dialog. On the first show, FormActivate reads the saved direction
 * flags, checks whether the site has discounts and loads the profile names. Choosing a profile
 * fills the dates, the daily window and the flags from its proposed period, and KezdonapChange
 * then decides whether a query is allowed. btnQueryClick turns the controls into a
 * CollectionRequest and runs PeriodCollector on the GUI thread, with Progress feeding the gauge
 * and labels and polling for cancellation. loading_ silences the change handlers during
 * programmatic fills, while busy_ marks a running collection: it blocks closing and turns Cancel
 * into a confirmed request.
 */
#include "main/ui/lists/periodwindow.h"

#include "common/clock.h"
#include "common/datetime.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/periodproposal.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/monthnames.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klv {

namespace {

// This ini section holds the direction and discount flags that FormActivate reads and done writes.
constexpr const char* kListimeSection = "LISTIME";

// Items run "00" to count-1, zero-padded to two digits, so an item's index equals its number; the
// code reads hours and minutes straight from currentIndex, e.g. index 7 is "07".
void fillNumbers(QComboBox* combo, int count)
{
    for (int i = 0; i < count; ++i)
        combo->addItem(QString("%1").arg(i, 2, 10, QLatin1Char('0')));
}

// Month index 0 is taken as month 1 by Modiday and modiveg, so the names must be in calendar
// order.
void fillMonths(QComboBox* combo) { combo->addItems(monthNames()); }

// The year and month boxes of a calendar set to the month of its chosen day; the boxes' own
// handlers, which set the calendar from them, stay out of it.
void showMonthOf(const QCalendarWidget& calendar, QSpinBox& year, QComboBox& month)
{
    const QDate day = calendar.selectedDate();
    if (!day.isValid())
        return;
    // Without these blockers, setting the boxes would fire Modiday or modiveg, which would set the
    // calendar again from the boxes.
    const QSignalBlocker yearQuiet(&year);
    const QSignalBlocker monthQuiet(&month);
    year.setValue(day.year());
    month.setCurrentIndex(day.month() - 1);
}

}  // namespace

// What the collection reports reaches the window's controls; between two steps the window
// processes its messages, so that the cancel button and repainting work.
class TKerdez::Progress : public lists::CollectionProgress {
public:
    explicit Progress(TKerdez& w) : w_(w) {}
    // Percent goes straight to the gauge, whose range is 0 to 100.
    void progress(int percent) override { w_.LstGauge->setValue(percent); }
    void status(Status s, const std::string& number) override
    {
        switch (s) {
        case Status::None:
            w_.lbl_stat->clear();
            break;
        case Status::ErasingTypes:
            w_.lbl_stat->setText(QString::fromStdString(w_.msg("@cTipeDel")));
            break;
        case Status::CollectingNumbers:
            w_.lbl_stat->setText(QString::fromStdString(w_.msg("@cCallQry")));
            break;
        case Status::Searching:
            w_.lbl_stat->setText(QString::fromStdString(w_.msg("@cCallSearch") + number));
            break;
        case Status::Rating:
            w_.lbl_stat->setText(QString::fromStdString(w_.msg("@cCallSer")));
            break;
        }
    }
    // A zero count leaves its label as it was unless the other count is also zero. For example,
    // (5, 0) sets only the outgoing label to 5, (0, 3) sets only the incoming label, and (0, 0)
    // sets both to 0.
    void counted(int64_t outgoing, int64_t incoming) override
    {
        if (outgoing > 0 || incoming == 0)
            w_.lblOutn->setText(QString::number(outgoing));
        if (incoming > 0 || outgoing == 0)
            w_.lblInn->setText(QString::number(incoming));
    }
    // The collector polls this between steps; processing events here lets a Cancel click reach
    // btnCancelClick, which sets cancel_.
    bool cancelled() override
    {
        QApplication::processEvents();
        return w_.cancel_;
    }

private:
    TKerdez& w_;
};

const WordTable& periodWindowWords()
{
    static const WordTable table{
        {"%Form%", "Listázási időszak beállítása", "Set reporting period", ""},
        {"gbStart", "Kezdete", "Start", ""},
        {"gbEnd", "Vége", "End", ""},
        {"lblNk", "Napi kezdö idö:", "Daily start time:", ""},
        {"lblNb", "Napi befejezö idö:", "Daily end time:", ""},
        {"cbOut", "Kimenők", "Outgoing", ""},
        {"cbIn", "Bejövők", "Incoming", ""},
        {"cbDisc", "Kedvezmények", "Discounts", ""},
        {"cbDisc.Hint", "Sávos kedvezmények kiszámítása", "Calculating band discounts", ""},
        {"cbType", "Típus besorolás", "Type search", ""},
        {"cbType.Hint", "Hivatalos/Magán hívószámok keresése", "Searching official/private numbers", ""},
        {"lblProfil", "&Profil", "&Profile", ""},
        {"btnQuery", "&Kigyüjtés", "&Query", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
        {"@cQueryOn", "Idötartam kigyüjtés'", "Query period", ""},
        {"@cCancelQry", "Valóban megszakítja a kigyűjtést ?'", "Really abort procedure", ""},
        {"@cTipeDel", "Hívástipusok törlése...", "Erasing call types...", ""},
        {"@cCallQry", "Hívószámok gyűjtése...", "Collecting call numbers...", ""},
        {"@cCallSearch", "Hívószám keresése: ", "Searching: ", ""},
        {"@cCallSer", "Hívások besorolása...", "Rating calls..", ""},
        {"@cNoCalls", "A megadott időszakban nincs hívás.", "The period holds no calls.", ""},
    };
    return table;
}

TKerdez::TKerdez(const MainSettings& settings, UserSession& session, TableChecks& checks, QWidget* parent)
    : QDialog(parent), settings_(settings), session_(session), checks_(checks)
{
    setObjectName("Kerdez");
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        return c;
    };
    const auto calendar = [this](const char* name) {
        auto* c = new QCalendarWidget(this);
        c->setObjectName(name);
        c->setFirstDayOfWeek(Qt::Monday);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        return c;
    };
    // The start year is limited to 0 through 9999 and begins at 1997 before a profile sets it.
    kezdoev = new QSpinBox(this);
    kezdoev->setObjectName("kezdoev");
    kezdoev->setRange(0, 9999);
    kezdoev->setValue(1997);
    vegev = new QSpinBox(this);
    vegev->setObjectName("vegev");
    vegev->setRange(-999999, 999999);
    kezdoho = combo("kezdoho");
    vegho = combo("vegho");
    fillMonths(kezdoho);
    fillMonths(vegho);
    Kezdonap = calendar("Kezdonap");
    vegnap = calendar("vegnap");
    kezdoora = combo("kezdoora");
    KezdoPerc = combo("KezdoPerc");
    vegora = combo("vegora");
    vegperc = combo("vegperc");
    nkora = combo("nkora");
    nkperc = combo("nkperc");
    nbora = combo("nbora");
    nbperc = combo("nbperc");
    for (QComboBox* c : {kezdoora, vegora, nkora, nbora})
        fillNumbers(c, 24);
    for (QComboBox* c : {KezdoPerc, vegperc, nkperc, nbperc})
        fillNumbers(c, 60);

    const auto box = [this](const char* name) {
        auto* c = new QCheckBox(this);
        c->setObjectName(name);
        return c;
    };
    cbOut = box("cbOut");
    cbIn = box("cbIn");
    cbDisc = box("cbDisc");
    cbType = box("cbType");
    cbProfil = combo("cbProfil");
    // The profile box is editable with names up to 30 characters, so the user can type a name as
    // well as pick one.
    cbProfil->setEditable(true);
    cbProfil->lineEdit()->setMaxLength(30);
    auto* lblProfil = new QLabel(this);
    lblProfil->setObjectName("lblProfil");
    lblProfil->setBuddy(cbProfil);
    btnQuery = new QPushButton(this);
    btnQuery->setObjectName("btnQuery");
    btnQuery->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    LstGauge = new QProgressBar(this);
    LstGauge->setObjectName("LstGauge");
    LstGauge->setRange(0, 100);
    lbl_stat = new QLabel(this);
    lbl_stat->setObjectName("lbl_stat");
    lblOutn = new QLabel("0", this);
    lblOutn->setObjectName("lblOutn");
    lblInn = new QLabel("0", this);
    lblInn->setObjectName("lblInn");

    // Builds one side of the period, used for both start and end: a year-and-month row over the
    // calendar, then an hour:minute row.
    const auto side = [this](const char* name, QSpinBox* year, QComboBox* month, QCalendarWidget* cal, QComboBox* hour,
                             QComboBox* minute) {
        auto* g = new QGroupBox(this);
        g->setObjectName(name);
        auto* top = new QHBoxLayout;
        top->addWidget(year);
        top->addWidget(month, 1);
        auto* time = new QHBoxLayout;
        time->addWidget(hour);
        time->addWidget(new QLabel(":", g));
        time->addWidget(minute);
        time->addStretch(1);
        auto* l = new QVBoxLayout(g);
        l->addLayout(top);
        l->addWidget(cal);
        l->addLayout(time);
        return g;
    };
    auto* dates = new QHBoxLayout;
    dates->addWidget(side("gbStart", kezdoev, kezdoho, Kezdonap, kezdoora, KezdoPerc));
    dates->addWidget(side("gbEnd", vegev, vegho, vegnap, vegora, vegperc));

    auto* lblNk = new QLabel(this);
    lblNk->setObjectName("lblNk");
    auto* lblNb = new QLabel(this);
    lblNb->setObjectName("lblNb");
    auto* window = new QGridLayout;
    window->addWidget(lblNk, 0, 0);
    window->addWidget(nkora, 0, 1);
    window->addWidget(nkperc, 0, 2);
    window->addWidget(lblNb, 1, 0);
    window->addWidget(nbora, 1, 1);
    window->addWidget(nbperc, 1, 2);
    window->setColumnStretch(3, 1);
    auto* switches = new QVBoxLayout;
    for (QCheckBox* c : {cbOut, cbIn, cbDisc, cbType})
        switches->addWidget(c);
    auto* middle = new QHBoxLayout;
    middle->addLayout(window, 1);
    middle->addLayout(switches);

    auto* counters = new QHBoxLayout;
    counters->addWidget(lbl_stat, 1);
    counters->addWidget(lblOutn);
    counters->addSpacing(12);
    counters->addWidget(lblInn);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblProfil);
    bottom->addWidget(cbProfil, 1);
    bottom->addSpacing(20);
    bottom->addWidget(btnQuery);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(middle);
    layout->addWidget(LstGauge);
    layout->addLayout(counters);
    layout->addLayout(bottom);
    periodWindowWords().apply(this, settings_.LanguageIndex);

    // Ignored while loading_ is set, so a programmatic fill recomputes the query button only once,
    // at its end.
    const auto validity = [this] {
        if (!loading_)
            KezdonapChange();
    };
    // A change of year or month moves the calendar's selection to that month.
    connect(kezdoev, &QSpinBox::valueChanged, this, [this] { Modiday(); });
    connect(kezdoho, &QComboBox::currentIndexChanged, this, [this] { Modiday(); });
    connect(vegev, &QSpinBox::valueChanged, this, [this] { modiveg(); });
    connect(vegho, &QComboBox::currentIndexChanged, this, [this] { modiveg(); });
    // Each calendar's selectionChanged has two connections, this validity check and showMonthOf
    // below; Qt calls them in the order they were connected.
    for (QCalendarWidget* c : {Kezdonap, vegnap})
        connect(c, &QCalendarWidget::selectionChanged, this, validity);
    // A day picked on another month of a calendar (after its arrows) moves its year and month
    // boxes there.
    connect(Kezdonap, &QCalendarWidget::selectionChanged, this, [this] { showMonthOf(*Kezdonap, *kezdoev, *kezdoho); });
    connect(vegnap, &QCalendarWidget::selectionChanged, this, [this] { showMonthOf(*vegnap, *vegev, *vegho); });
    for (QComboBox* c : {kezdoora, KezdoPerc, vegora, vegperc, nkora, nkperc, nbora, nbperc})
        connect(c, &QComboBox::currentIndexChanged, this, validity);
    // currentTextChanged also fires on every keystroke in the editable box, so each edit runs a
    // profile lookup.
    connect(cbProfil, &QComboBox::currentTextChanged, this, [this] { cbProfilChange(); });
    connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Looks up the key in the word table in the settings' language.
std::string TKerdez::msg(std::string_view key) const { return periodWindowWords().text(key, settings_.LanguageIndex); }

// The directory and the file name are joined with no separator added.
std::string TKerdez::iniPath() const { return settings_.ExeDir + kIniFileName; }

// activated_ makes FormActivate run only on the first show, not each time the dialog is shown
// again.
void TKerdez::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        runShowingErrors([this] { FormActivate(); });
    }
}

// The saved flags default to outgoing on, incoming off and discounts off. If a collection is
// running, only the flags are read.
void TKerdez::FormActivate()
{
    const IniFile ini(iniPath());
    cbOut->setChecked(ini.readBool(kListimeSection, "bOut", true));
    cbIn->setChecked(ini.readBool(kListimeSection, "bIn", false));
    cbDisc->setChecked(ini.readBool(kListimeSection, "bDiscount", false));
    if (busy_)
        return;
    LstGauge->setValue(0);
    {
        // Discounts are offered only when the site's discount table has a row with a name;
        // otherwise the box is disabled and unchecked. The block closes the site database before
        // the shared one is opened.
        Database site(settings_.SiteDataPath);
        Statement q = site.prepare("SELECT COUNT(*) FROM \"DISCNT.DBF\" WHERE NAME IS NOT NULL");
        q.next();
        const bool discounts = q.field(0).integer() > 0;
        cbDisc->setEnabled(discounts);
        if (!discounts)
            cbDisc->setChecked(false);
    }
    Database shared(settings_.SharedDataPath);
    // With loading_ set, the clear and the first addItem, which makes item 0 current, do not reach
    // cbProfilChange. setCurrentIndex(0) is then no change and emits nothing, so the handler is
    // called explicitly.
    loading_ = true;
    cbProfil->clear();
    for (const lists::ProfileName& p : lists::profileNames(shared))
        cbProfil->addItem(QString::fromStdString(p.name));
    loading_ = false;
    if (cbProfil->count() > 0)
        cbProfil->setCurrentIndex(0);
    cbProfilChange();
}

// Selecting day 1 of the target month first gives a date that is valid in any month, and the
// calendar's handler moves the year and month boxes there with their signals blocked. The year and
// month calls then keep the boxes in line, and the last call selects the actual day.
void TKerdez::setStart(const DateTime& when)
{
    Kezdonap->setSelectedDate(QDate(when.date.year, when.date.month, 1));
    kezdoev->setValue(when.date.year);
    kezdoho->setCurrentIndex(when.date.month - 1);
    Kezdonap->setSelectedDate(QDate(when.date.year, when.date.month, when.date.day));
    kezdoora->setCurrentIndex(when.time.hour());
    KezdoPerc->setCurrentIndex(when.time.minute());
}

void TKerdez::setEnd(const DateTime& when)
{
    vegnap->setSelectedDate(QDate(when.date.year, when.date.month, 1));
    vegev->setValue(when.date.year);
    vegho->setCurrentIndex(when.date.month - 1);
    vegnap->setSelectedDate(QDate(when.date.year, when.date.month, when.date.day));
    vegora->setCurrentIndex(when.time.hour());
    vegperc->setCurrentIndex(when.time.minute());
}

// Seconds since midnight become hour and minute indexes, and seconds are dropped. For example,
// 30600 gives 30600/3600 = 8 and 30600/60 % 60 = 30, which is 08:30.
void TKerdez::setWindow(int startSec, int endSec)
{
    nkora->setCurrentIndex(startSec / 3600 % 24);
    nkperc->setCurrentIndex(startSec / 60 % 60);
    nbora->setCurrentIndex(endSec / 3600 % 24);
    nbperc->setCurrentIndex(endSec / 60 % 60);
}

// Ignored during fills. An empty or blank name disables the query. A name with no matching profile
// leaves the controls as they were, with the query enabled as set here.
void TKerdez::cbProfilChange()
{
    if (loading_)
        return;
    const QString name = cbProfil->currentText().trimmed();
    btnQuery->setEnabled(!name.isEmpty() && !busy_);
    if (name.isEmpty())
        return;
    Database shared(settings_.SharedDataPath);
    // The lookup uses the text as typed; only the emptiness test trims it.
    const auto p = lists::findProfile(shared, cbProfil->currentText().toStdString());
    if (!p)
        return;
    Database site(settings_.SiteDataPath);
    const lists::ProposedPeriod period = lists::proposedPeriod(*p, site, Clock::today());
    // The whole profile is applied under loading_, so the validity check and the month handlers'
    // calls to it do not run midway; KezdonapChange then runs once at the end.
    loading_ = true;
    setStart(period.start);
    setEnd(period.end);
    setWindow(p->nKezd, p->nBef);
    cbOut->setChecked(p->kimeno);
    cbIn->setChecked(p->bejovo);
    // On a site without discounts the box stays disabled and unchecked, whatever the profile says.
    if (cbDisc->isEnabled())
        cbDisc->setChecked(p->savos);
    loading_ = false;
    KezdonapChange();
}

// An index of -1 (an empty box) or a year below 1 leaves the calendar unchanged. For example, day
// 31 with April 2023 gives min(31, 30) = 30 April, and the page turns to that month.
void TKerdez::Modiday()
{
    const int year = kezdoev->value();
    const int month = kezdoho->currentIndex() + 1;
    if (month < 1 || year < 1)
        return;
    // A day the month does not have becomes its last day.
    const int day = std::min(Kezdonap->selectedDate().day(), daysInMonth(year, month));
    Kezdonap->setSelectedDate(QDate(year, month, day));
    Kezdonap->setCurrentPage(year, month);
}

void TKerdez::modiveg()
{
    const int year = vegev->value();
    const int month = vegho->currentIndex() + 1;
    if (month < 1 || year < 1)
        return;
    const int day = std::min(vegnap->selectedDate().day(), daysInMonth(year, month));
    vegnap->setSelectedDate(QDate(year, month, day));
    vegnap->setCurrentPage(year, month);
}

// Combines the calendar's day with the hour and minute indexes; seconds are always 0.
DateTime TKerdez::periodStart() const
{
    const QDate d = Kezdonap->selectedDate();
    return {{d.year(), d.month(), d.day()}, Time::fromHms(kezdoora->currentIndex(), KezdoPerc->currentIndex(), 0)};
}

DateTime TKerdez::periodEnd() const
{
    const QDate d = vegnap->selectedDate();
    return {{d.year(), d.month(), d.day()}, Time::fromHms(vegora->currentIndex(), vegperc->currentIndex(), 0)};
}

// Seconds since midnight: 08:30 gives (8 * 60 + 30) * 60 = 30600.
int TKerdez::windowStart() const { return (nkora->currentIndex() * 60 + nkperc->currentIndex()) * 60; }

int TKerdez::windowEnd() const { return (nbora->currentIndex() * 60 + nbperc->currentIndex()) * 60; }

// While any time box is empty or either date is invalid, the button keeps its current state. Equal
// start and end are accepted, as is a window from 00:00 to 00:00. A window that crosses midnight,
// such as 22:00 to 06:00, disables the query.
void TKerdez::KezdonapChange()
{
    for (QComboBox* c : {kezdoora, KezdoPerc, vegora, vegperc, nkora, nkperc, nbora, nbperc})
        if (c->currentIndex() < 0)
            return;
    if (!Kezdonap->selectedDate().isValid() || !vegnap->selectedDate().isValid())
        return;
    const bool valid = periodStart() <= periodEnd() && windowEnd() >= windowStart();
    btnQuery->setEnabled(valid && !cbProfil->currentText().trimmed().isEmpty() && !busy_);
}

// The collection runs synchronously. busy_ blocks done and makes Cancel or closing ask for
// confirmation, and the request is a snapshot of the controls taken at the click.
void TKerdez::btnQueryClick()
{
    cancel_ = false;
    btnQuery->setEnabled(false);
    busy_ = true;
    session_.Writelog(msg("@cQueryOn"));
    lists::CollectionRequest r;
    r.siteFolder = settings_.SiteDataPath;
    r.sharedFolder = settings_.SharedDataPath;
    r.profileName = cbProfil->currentText().toStdString();
    r.start = periodStart();
    r.end = periodEnd();
    r.windowStart = windowStart();
    r.windowEnd = windowEnd();
    r.outgoing = cbOut->isChecked();
    r.incoming = cbIn->isChecked();
    r.discounts = cbDisc->isChecked();
    r.typeSearch = cbType->isChecked();
    r.callTypeMode = settings_.CallTypeMode;
    lists::CollectionResult result;
    try {
        // The cursor and the progress object end with this block, so the normal cursor is back
        // before any error or notice is shown.
        BusyCursor cursor;
        Progress progress(*this);
        lists::PeriodCollector collector(checks_, r, &progress);
        result = collector.run();
    } catch (const std::exception& e) {
        // The collected tables are those of the previous collection; the window can only be
        // closed now.
        busy_ = false;
        showError(e.what());
        return;
    }
    // busy_ is cleared before done is called, since done returns without closing while it is set.
    busy_ = false;
    btnQuery->setEnabled(true);
    // An empty period would leave every list empty without a word.
    if (!result.cancelled && (r.outgoing || r.incoming) && result.outgoingRows + result.incomingRows == 0)
        notify(msg("@cNoCalls"), MsgType::Information);
    // A cancelled collection leaves the previous one in place.
    done(result.cancelled ? QDialog::Rejected : QDialog::Accepted);
}

// When idle, Cancel simply closes the dialog. During a collection it asks first, with Cancel as
// the default answer; Ok sets cancel_, which the collector sees at its next cancelled() poll.
void TKerdez::btnCancelClick()
{
    if (!busy_) {
        cancel_ = true;
        QDialog::reject();
        return;
    }
    if (notify(msg("@cCancelQry"), MsgType::Confirmation, MsgButton::Ok | MsgButton::Cancel, MsgButton::Cancel)
        == MsgButton::Ok)
        cancel_ = true;
}

// QDialog calls reject on the Escape key and on the window's close button, so both go through this
// check.
void TKerdez::reject()
{
    // Closing while a collection runs is a request to cancel it: the window stays until the
    // collection has stopped, since its handler is still running.
    if (busy_) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

// The flags are written back only when the dialog actually closes. A failure to write the ini is
// reported, but the dialog still closes; the type-search box is not saved.
void TKerdez::done(int result)
{
    if (busy_)
        return;
    try {
        IniFile ini(iniPath());
        ini.writeBool(kListimeSection, "bOut", cbOut->isChecked());
        ini.writeBool(kListimeSection, "bIn", cbIn->isChecked());
        ini.writeBool(kListimeSection, "bDiscount", cbDisc->isChecked());
    } catch (const std::exception& e) {
        showError(e.what());
    }
    QDialog::done(result);
}

}  // namespace klv
