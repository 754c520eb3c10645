/*
 * Builds the dialog that picks the period and site of a re-pricing and then runs the move of
 * calls. On the first show it loads the site's last period from Recalc.ini, and changing a side's
 * year or month makes that side's calendar follow. The query button first saves the shown period
 * back to Recalc.ini, then runs RepriceMove for the chosen node. The move gets a progress callback
 * that updates the gauge, pumps events and returns cancel_. Only a Moved outcome accepts the
 * dialog. running_ and cancel_ are shared by the button handlers and the callback, so Cancel
 * during a run raises the stop flag instead of closing.
 */
#include "main/ui/repricing/repricingwindow.h"

#include "common/clock.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/tables/tablechecks.h"
#include "platform/fs/paths.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/uilanguage.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klv {

namespace {

constexpr const char* kRecalcIniName = "Recalc.ini";
constexpr const char* kSection = "RECALC";

// The warning of a backup left by an earlier run is Hungarian in every language.
constexpr const char* kStaleBackupText = "A program olyan tartalék adatállományt talált\n"
                                         "mely egy korábban félbe maradt újraszámlázásból\n"
                                         "eredhet. Az adatvesztés elkerülése végett a program\n"
                                         "a műveletet addíg nem folytatja, míg ezt az állományt\n"
                                         "manuálisan el nem távolítják.\n"
                                         "Állomány: ";

// An existing file whose name differs only in case is reused, so a folder that already holds such
// a file does not get a second one; otherwise the exact name is joined to the site folder.
std::string recalcIniPath(const std::string& siteFolder)
{
    if (auto found = paths::findCaseInsensitive(siteFolder, kRecalcIniName))
        return *found;
    return paths::joinPath(siteFolder, kRecalcIniName);
}

// Plain field copies between the program's Date and Qt's QDate, with no range check in either
// direction.
QDate toQDate(const Date& d) { return QDate(d.year, d.month, d.day); }

Date fromQDate(const QDate& d) { return Date{d.year(), d.month(), d.day()}; }

// Items run from 00 to count-1, padded to two digits, so an item's index equals its value;
// FormActivate and shownPeriod rely on that when they treat currentIndex as the hour or minute.
QComboBox* twoDigitCombo(QWidget* parent, const char* name, int count)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (int i = 0; i < count; ++i)
        combo->addItem(QString("%1").arg(i, 2, 10, QLatin1Char('0')));
    return combo;
}

}  // namespace

// Each missing key falls back: both dates to today, the start time to 0 (00:00:00) and the end
// time to 86399 (23:59:59). Times are seconds of the day clamped into 0..86399, so a stored 90000
// reads as 86399; dates are day numbers and are not clamped.
RecalcIni readRecalcIni(const std::string& siteFolder, const Date& today)
{
    const IniFile ini(recalcIniPath(siteFolder));
    RecalcIni v;
    v.startDate = Date::fromDayNumber(ini.readInteger(kSection, "StartDate", static_cast<int>(today.dayNumber())));
    v.endDate = Date::fromDayNumber(ini.readInteger(kSection, "EndDate", static_cast<int>(today.dayNumber())));
    v.startTime = std::clamp(ini.readInteger(kSection, "StartTime", 0), 0, 86399);
    v.endTime = std::clamp(ini.readInteger(kSection, "EndTime", 86399), 0, 86399);
    return v;
}

// Writes all four keys to the same file readRecalcIni reads; times go out as given, and only the
// reader's clamp bounds them.
void writeRecalcIni(const std::string& siteFolder, const RecalcIni& v)
{
    IniFile ini(recalcIniPath(siteFolder));
    ini.writeInteger(kSection, "StartDate", static_cast<int>(v.startDate.dayNumber()));
    ini.writeInteger(kSection, "EndDate", static_cast<int>(v.endDate.dayNumber()));
    ini.writeInteger(kSection, "StartTime", v.startTime);
    ini.writeInteger(kSection, "EndTime", v.endTime);
}

const WordTable& rectimeWords()
{
    // Keys match the objectName given to each control in the constructor; keys starting with @ are
    // message texts read through msg().
    static const WordTable table{
        {"%Form%", "Újraszámlázási idöszak megadása", "Set period for recalculation", ""},
        {"lblStartDate", "Kezdő dátum:", "Start date:", ""},
        {"lblEndDate", "Befejező dátum:", "End date:", ""},
        {"lblStartTime", "Kezdő időpont:", "Start time:", ""},
        {"lblEndTime", "Befejező időpont:", "End time:", ""},
        {"lblSys", "&Rendszer:", "&System:", ""},
        {"lblCalls", "Hívások:", "Calls:", ""},
        {"btnGyujt", "&Kigyüjtés", "&Query", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
        {"@cAllSystems", "Mind", "All", ""},
        {"@cRecord", "Record:", "Record:", ""},
        {"@cSkipped", "Ezekről a hónapokról nem készült biztonsági másolat, hívásaikat a program nem számlázza újra:",
         "No backup could be made of these months; their calls are not recalculated:", ""},
        {"@cPutBack",
         "Az újraszámlázás biztonsági másolatait közben egy másik program visszaállította: a hívások a havi "
         "táblákban vannak, mint előtte, és nem lesznek újraszámlázva.",
         "Another program put the backups of this recalculation back meanwhile: the calls are in their monthly tables "
         "as before and are not recalculated.",
         "Un alt program a restaurat între timp copiile de siguranță ale acestei recalculări: apelurile sunt în "
         "tabelele lunare ca înainte și nu sunt recalculate."},
    };
    return table;
}

TRectime::TRectime(MainSettings& settings, TableChecks& checks, RightProof<rights::Recalc> right, QWidget* parent)
    : QDialog(parent), s_(settings), checks_(checks), right_(right)
{
    setObjectName("Rectime");
    setModal(true);

    // Builds one side, start or end: a year spin, a month combo, a calendar with its own
    // navigation bar hidden, then the hour and minute combos. The widgets come back through the
    // reference parameters, so the members are set as each side is built.
    const auto side = [this](const char* dateLabel, const char* timeLabel, QSpinBox*& year, QComboBox*& month,
                             QCalendarWidget*& calendar, QComboBox*& hour, QComboBox*& minute, const char* prefix) {
        auto* box = new QWidget(this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        auto* dl = new QLabel(box);
        dl->setObjectName(dateLabel);
        year = new QSpinBox(box);
        year->setObjectName(QString("se%1Year").arg(prefix));
        // The range allows 0, but follow reads a year of 0 as 1.
        year->setRange(0, 9999);
        month = new QComboBox(box);
        month->setObjectName(QString("cb%1Month").arg(prefix));
        calendar = new QCalendarWidget(box);
        calendar->setObjectName(QString("cal%1").arg(prefix));
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setNavigationBarVisible(false);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        auto* tl = new QLabel(box);
        tl->setObjectName(timeLabel);
        hour = twoDigitCombo(box, QString("cb%1Hour").arg(prefix).toLatin1().constData(), 24);
        minute = twoDigitCombo(box, QString("cb%1Min").arg(prefix).toLatin1().constData(), 60);
        auto* ym = new QHBoxLayout;
        ym->addWidget(year);
        ym->addWidget(month, 1);
        auto* hm = new QHBoxLayout;
        hm->addWidget(hour);
        hm->addWidget(new QLabel(":", box));
        hm->addWidget(minute);
        hm->addStretch(1);
        grid->addWidget(dl, 0, 0);
        grid->addLayout(ym, 1, 0);
        grid->addWidget(calendar, 2, 0);
        grid->addWidget(tl, 3, 0);
        grid->addLayout(hm, 4, 0);
        return box;
    };
    QWidget* start =
        side("lblStartDate", "lblStartTime", seStartYear, cbStartMonth, calStart, cbStartHour, cbStartMin, "Start");
    QWidget* end = side("lblEndDate", "lblEndTime", seEndYear, cbEndMonth, calEnd, cbEndHour, cbEndMin, "End");

    auto* lblSys = new QLabel(this);
    lblSys->setObjectName("lblSys");
    cbSys = new QComboBox(this);
    cbSys->setObjectName("cbSys");
    lblSys->setBuddy(cbSys);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName("Gauge");
    Gauge->setRange(0, 100);
    lblCalls = new QLabel(this);
    lblCalls->setObjectName("lblCalls");
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    btnGyujt = new QPushButton(this);
    btnGyujt->setObjectName("btnGyujt");
    btnGyujt->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");

    auto* sides = new QHBoxLayout;
    sides->setSpacing(18);
    sides->addWidget(start);
    sides->addWidget(end);
    auto* site = new QHBoxLayout;
    site->addWidget(lblSys);
    site->addWidget(cbSys, 1);
    auto* status = new QHBoxLayout;
    status->addWidget(lblCalls);
    status->addWidget(lblCount);
    status->addWidget(Gauge, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnGyujt);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->addLayout(sides);
    layout->addLayout(site);
    layout->addLayout(status);
    layout->addLayout(buttons);

    // Set-up: language, months, sites; the first site item is chosen.
    rectimeWords().apply(this, s_.LanguageIndex);
    fillMonths();
    fillSites();

    connect(seStartYear, &QSpinBox::valueChanged, this, [this] { Modiday(); });
    connect(cbStartMonth, &QComboBox::currentIndexChanged, this, [this] { Modiday(); });
    connect(seEndYear, &QSpinBox::valueChanged, this, [this] { modiveg(); });
    connect(cbEndMonth, &QComboBox::currentIndexChanged, this, [this] { modiveg(); });
    connect(btnGyujt, &QPushButton::clicked, this, [this] { btnGyujtClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

std::string TRectime::msg(std::string_view key) const { return rectimeWords().text(key, s_.LanguageIndex); }

void TRectime::fillMonths()
{
    // The month names come from the locale of the chosen language, in the standalone form, so item
    // m-1 is month m.
    const QLocale locale = localeOf(s_.LanguageIndex);
    for (QComboBox* combo : {cbStartMonth, cbEndMonth}) {
        // The signals are blocked, so clearing and refilling the combo does not make the calendar
        // follow a half-filled list.
        const QSignalBlocker block(combo);
        combo->clear();
        for (int m = 1; m <= 12; ++m)
            combo->addItem(locale.standaloneMonthName(m, QLocale::LongFormat));
    }
}

void TRectime::fillSites()
{
    cbSys->clear();
    // The All item's data is an empty QString; each site row stores its Nod as data, and gyujtes
    // passes that data on as the node.
    cbSys->addItem(QString::fromStdString(msg("@cAllSystems")), QString());
    Database shared(s_.SharedDataPath);
    // Without SYS.DBF in the shared folder, only the All item is offered.
    if (shared.tableExists("SYS.DBF")) {
        Statement st = shared.prepare(R"(SELECT "SysName", "Nod" FROM "SYS.DBF" ORDER BY "SysName")");
        while (st.next())
            cbSys->addItem(QString::fromStdString(st.field(0).text()), QString::fromStdString(st.field(1).text()));
    }
    cbSys->setCurrentIndex(0);
}

void TRectime::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The saved period is loaded only on the first show; later shows keep what the user left in
    // the controls.
    if (!activated_) {
        activated_ = true;
        runShowingErrors([this] { FormActivate(); });
    }
}

void TRectime::showDate(QSpinBox* year, QComboBox* month, QCalendarWidget* calendar, const Date& date)
{
    // The year and month signals are blocked, so setting the year and then the month does not run
    // follow on a half-set date; the calendar is then set directly.
    const QSignalBlocker b1(year), b2(month);
    year->setValue(date.year);
    month->setCurrentIndex(date.month - 1);
    calendar->setCurrentPage(date.year, date.month);
    calendar->setSelectedDate(toQDate(date));
}

void TRectime::FormActivate()
{
    const RecalcIni ini = readRecalcIni(s_.SiteDataPath, Clock::today());
    cancel_ = false;
    Gauge->setValue(0);
    showDate(seStartYear, cbStartMonth, calStart, ini.startDate);
    // Seconds are split into combo indexes: 86399 gives hour 86399/3600 = 23 and minute
    // 86399%3600/60 = 59. The seconds are dropped, so a saved 23:59:59 shows as 23:59.
    cbStartHour->setCurrentIndex(ini.startTime / 3600);
    cbStartMin->setCurrentIndex(ini.startTime % 3600 / 60);
    showDate(seEndYear, cbEndMonth, calEnd, ini.endDate);
    cbEndHour->setCurrentIndex(ini.endTime / 3600);
    cbEndMin->setCurrentIndex(ini.endTime % 3600 / 60);
}

void TRectime::follow(QSpinBox* year, QComboBox* month, QCalendarWidget* calendar)
{
    // The calendar takes the chosen month and year; a day the month lacks comes down to its last.
    const int y = std::max(year->value(), 1);
    const int m = month->currentIndex() + 1;
    // For example, 31 March moved to February 2023 gives min(31, 28) = 28.
    const int day = std::min(calendar->selectedDate().day(), daysInMonth(y, m));
    calendar->setCurrentPage(y, m);
    // If the calendar had no valid selection, day() is 0, and the max turns it into the 1st.
    calendar->setSelectedDate(QDate(y, m, std::max(day, 1)));
}

void TRectime::Modiday() { follow(seStartYear, cbStartMonth, calStart); }

void TRectime::modiveg() { follow(seEndYear, cbEndMonth, calEnd); }

RepricePeriod TRectime::shownPeriod() const
{
    RepricePeriod p;
    p.startDay = fromQDate(calStart->selectedDate());
    // Seconds come from the combos, so 23:59 gives 23*3600 + 59*60 = 86340; the default 86399
    // therefore comes back as 86340 once it has been saved from the controls.
    p.startTime = cbStartHour->currentIndex() * 3600 + cbStartMin->currentIndex() * 60;
    p.endDay = fromQDate(calEnd->selectedDate());
    p.endTime = cbEndHour->currentIndex() * 3600 + cbEndMin->currentIndex() * 60;
    return p;
}

void TRectime::btnCancelClick()
{
    // During a run the button only raises cancel_, which the progress callback hands back at its
    // next report; the dialog stays open until gyujtes returns.
    if (running_)
        cancel_ = true;
    else
        reject();
}

void TRectime::btnGyujtClick()
{
    // The button is disabled for the run, so a click handled inside processEvents cannot start a
    // second, nested move.
    btnGyujt->setEnabled(false);
    const RepricePeriod period = shownPeriod();
    // The outcome stays Stopped if saving the ini or the move throws, so a failure ends in reject.
    RepriceResult::Outcome outcome = RepriceResult::Outcome::Stopped;
    try {
        // The period is saved before the move, so it is remembered even when the move fails or is
        // stopped.
        writeRecalcIni(s_.SiteDataPath, RecalcIni{period.startDay, period.endDay, period.startTime, period.endTime});
        outcome = gyujtes(period);
    } catch (const std::exception& e) {
        // The tables have been put back as they were.
        showError(e.what());
    }
    btnGyujt->setEnabled(true);
    // Only Moved accepts; any other outcome, or an exception, closes the dialog with reject.
    if (outcome == RepriceResult::Outcome::Moved)
        accept();
    else
        reject();
}

RepriceResult::Outcome TRectime::gyujtes(const RepricePeriod& period)
{
    // The empty data of the All item gives an empty node here.
    const std::string node = cbSys->currentData().toString().toStdString();
    lblCalls->setText(QString::fromStdString(msg("@cRecord")));
    // Both flags are set before the move: running_ makes a Cancel clicked during processEvents
    // reach the callback, and clearing cancel_ keeps an earlier stop request from ending this run.
    running_ = true;
    cancel_ = false;
    RepriceResult result;
    try {
        // The cursor lives only inside the try block, so it lasts just for the move.
        BusyCursor cursor;
        RepriceMove move(right_, s_.SiteDataPath, workTableRecreator(checks_));
        // Called with a percent; it moves the gauge, lets Qt handle pending events such as a
        // Cancel click, and returns cancel_ to RepriceMove.
        result = move.run(period, node, [this](int percent) {
            Gauge->setValue(percent);
            QApplication::processEvents();
            return cancel_;
        });
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    // The count is shown whatever the outcome.
    lblCount->setText(QString::number(result.calls));
    if (result.outcome == RepriceResult::Outcome::StaleBackup)
        showError(kStaleBackupText + result.staleBackup);
    if (result.outcome == RepriceResult::Outcome::PutBack)
        showError(msg("@cPutBack"));
    if (!result.skipped.empty()) {
        std::string text = msg("@cSkipped");
        // skipReasons is read at the same index as skipped, so each skipped month is listed with
        // its own reason and must have a reason at that index.
        for (size_t i = 0; i < result.skipped.size(); ++i)
            text += "\n" + result.skipped[i] + ": " + result.skipReasons[i];
        showWarning(text);
    }
    return result.outcome;
}

}  // namespace klv
