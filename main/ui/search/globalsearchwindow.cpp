/*
 * Builds the global search dialog from three tabs: two term pages, whose ">" and Delete buttons
 * fill the extension and called-number lists, and a period page of two date groups preset from the
 * period stored in the ini file. Search reads both dates and checks the terms with the core. It
 * then asks for a list file and a replace choice, and runs GlobalSearch with two progress
 * callbacks that update the label, pump events and let Cancel stop the run. busy_, cancel_ and
 * closeAfter_ link a running search to Cancel and to closing. A search that yields totals saves
 * the list and writes its period back to the ini file.
 */
#include "main/ui/search/globalsearchwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/lists/savedlists.h"
#include "main/core/search/globalsearch.h"
#include "main/core/search/searchperiod.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/lists/listfiledialogs.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/monthnames.h"
#include "platform/gui/savefiledialog.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"
#include "platform/text/qtext.h"
#include "platform/words/wordtable.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace klv {

namespace {

// Each row holds a key followed by its texts, and the text shown is picked by LanguageIndex. Most
// keys are the object names given to the widgets below. Keys starting with @ are message texts
// read through msg.
const WordTable& globalSearchWords()
{
    static const WordTable table{
        {"%Form%", "Globális keresés", "Global search", ""},
        {"tsExt", "Mellék", "Extension", ""},
        {"tsCalled", "Hívott szám", "Called number", ""},
        {"tsPeriod", "Időtartam", "Period", ""},
        {"lblExts", "Mellékek", "Extensions", ""},
        {"lblExt", "Mellékszám:", "Extension:", ""},
        {"lblCalleds", "Hívott számok", "Called numbers", ""},
        {"lblCalled", "Hívott szám:", "Called number:", ""},
        {"btnAddExt", ">", ">", ""},
        {"btnAddCalled", ">", ">", ""},
        {"btnDelExt", "&Törlés", "&Delete", ""},
        {"btnDelCalled", "&Törlés", "&Delete", ""},
        {"gbStart", "Keresés kezdete", "Search start", ""},
        {"gbEnd", "Keresés vége", "Search end", ""},
        {"lblStartYear", "Év:", "Year:", ""},
        {"lblStartMonth", "Hó:", "Month:", ""},
        {"lblStartDay", "Nap:", "Day:", ""},
        {"lblStartHour", "Óra:", "Hour:", ""},
        {"lblStartMinute", "Perc:", "Minute:", ""},
        {"lblEndYear", "Év:", "Year:", ""},
        {"lblEndMonth", "Hó:", "Month:", ""},
        {"lblEndDay", "Nap:", "Day:", ""},
        {"lblEndHour", "Óra:", "Hour:", ""},
        {"lblEndMinute", "Perc:", "Minute:", ""},
        {"btnOk", "&Keres", "&Search", ""},
        {"btnCancel", "&Mégsem", "&Cancel", ""},
        {"@cWrondDate", "Hibás dátum:", "Wrong date:", ""},
        {"@cStartLater", "Kezdés idő nagyobb mint befejezés!", "Start date can not be greater then End !", ""},
        {"@cNoCalls", "Nincs \"hívott szám\" megadva.", "Called numbers list is empty !", ""},
        {"@cCancelQry", "Valóban megszakítja a gyűjtést ?", "Really abort the search ?", ""},
        {"@cSumTotal", "Mind összesen:", "Sum of all:", ""},
        {"@cExtensions", "Keresett mellékszámok:", "Filtered extensions:", ""},
        {"@cCalls", "Keresett hívószámok:", "Filtered call numbers:", ""},
        {"@cBadName", "Ezen a néven nem menthető lista: ", "A list cannot be saved under this name: ", ""},
    };
    return table;
}

// Items are zero-padded to two digits, so count 24 gives "00" to "23". An item's index equals its
// number, and setFields and fieldsValue rely on that.
void fillNumbers(QComboBox* combo, int count)
{
    for (int i = 0; i < count; ++i)
        combo->addItem(QString("%1").arg(i, 2, 10, QLatin1Char('0')));
}

}  // namespace

TGlobalForm::TGlobalForm(const MainSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName("GlobalForm");
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // termPage stores each page's list and edit in exts_ or numbers_, where btnOkClick reads them
    // later. Tab titles start empty and are filled below.
    PageControl1->addTab(termPage(exts_, "tsExt", "lbExt", "edExt", "lblExt", "btnAddExt", "btnDelExt"), "");
    PageControl1->addTab(
        termPage(numbers_, "tsCalled", "lbCalled", "edCalled", "lblCalled", "btnAddCalled", "btnDelCalled"), "");
    auto* period = new QWidget(PageControl1);
    period->setObjectName("tsPeriod");
    auto* periodLayout = new QHBoxLayout(period);
    periodLayout->addWidget(dateGroup(start_, "gbStart", "Start"));
    periodLayout->addWidget(dateGroup(end_, "gbEnd", "End"));
    PageControl1->addTab(period, "");

    lblProgress = new QLabel(this);
    lblProgress->setObjectName("lblProgress");
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblProgress, 1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    // Tab captions belong to the tab bar, so they are looked up separately by each page's object
    // name (tsExt, tsCalled, tsPeriod).
    const WordTable& words = globalSearchWords();
    words.apply(this, settings_.LanguageIndex);
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabText(
            i, words.qtext(PageControl1->widget(i)->objectName().toStdString(), settings_.LanguageIndex));

    // The period last written by a finished search is read from the program folder's ini file,
    // with today passed in to readSearchPeriod.
    const IniFile ini(settings_.ExeDir + kIniFileName);
    const search::SearchPeriod last = search::readSearchPeriod(ini, Clock::today());
    setFields(start_, last.start);
    setFields(end_, last.end);

    // Exceptions from the search land here, including those that btnOkClick rethrows after
    // restoring the buttons, and are shown as an error.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (const std::exception& e) {
            showError(e.what());
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    resize(520, 360);
}

std::string TGlobalForm::msg(std::string_view key) const
{
    return globalSearchWords().text(key, settings_.LanguageIndex);
}

QWidget* TGlobalForm::termPage(TermPage& page, const char* pageName, const char* listName, const char* editName,
                               const char* labelName, const char* addName, const char* deleteName)
{
    auto* w = new QWidget(this);
    w->setObjectName(pageName);
    page.list = new QListWidget(w);
    page.list->setObjectName(listName);
    page.edit = new QLineEdit(w);
    page.edit->setObjectName(editName);
    auto* label = new QLabel(w);
    label->setObjectName(labelName);
    label->setBuddy(page.edit);
    auto* listLabel = new QLabel(w);
    // Only a labelName of "lblExt" gives the list caption "lblExts"; any other name gives
    // "lblCalleds".
    listLabel->setObjectName(std::string(labelName) == "lblExt" ? "lblExts" : "lblCalleds");
    auto* add = new QPushButton(w);
    add->setObjectName(addName);
    auto* del = new QPushButton(w);
    del->setObjectName(deleteName);

    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addWidget(page.edit);
    left->addWidget(add);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(listLabel);
    right->addWidget(page.list, 1);
    right->addWidget(del);
    auto* l = new QHBoxLayout(w);
    l->addLayout(left);
    l->addLayout(right, 1);

    // ">" adds the edit's text as it is, also an empty one.
    QListWidget* list = page.list;
    QLineEdit* edit = page.edit;
    // The widget pointers are copied out, so the lambdas never touch the TermPage.
    connect(add, &QPushButton::clicked, this, [list, edit] { list->addItem(edit->text()); });
    // With no current item, currentItem() is null and deleting null does nothing. Deleting an item
    // removes it from its list.
    connect(del, &QPushButton::clicked, this, [list] { delete list->currentItem(); });
    return w;
}

// Object names are built from prefix: "Start" gives seStartYear, cbStartMonth and lblStartYear,
// which match the word table keys. The day range is 1 to 31 for every month, so a day that does
// not exist in the chosen month is caught only in fieldsValue.
QWidget* TGlobalForm::dateGroup(DateFields& f, const char* groupName, const char* prefix)
{
    auto* g = new QGroupBox(this);
    g->setObjectName(groupName);
    const std::string p = prefix;
    f.year = new QSpinBox(g);
    f.year->setObjectName(qs("se" + p + "Year"));
    f.year->setRange(1900, 3000);
    f.month = new QComboBox(g);
    f.month->setObjectName(qs("cb" + p + "Month"));
    f.month->addItems(monthNames());
    f.day = new QSpinBox(g);
    f.day->setObjectName(qs("se" + p + "Day"));
    f.day->setRange(1, 31);
    f.hour = new QComboBox(g);
    f.hour->setObjectName(qs("cb" + p + "Hour"));
    fillNumbers(f.hour, 24);
    f.minute = new QComboBox(g);
    f.minute->setObjectName(qs("cb" + p + "Minute"));
    fillNumbers(f.minute, 60);

    auto* grid = new QGridLayout(g);
    int row = 0;
    for (auto [name, field] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Year", f.year}, {"Month", f.month}, {"Day", f.day}, {"Hour", f.hour}, {"Minute", f.minute}}) {
        auto* label = new QLabel(g);
        label->setObjectName(qs("lbl" + p + name));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // The stretch row after the five field rows keeps the fields at the top of the group.
    grid->setRowStretch(row, 1);
    return g;
}

// Months are stored 1-based and the combo is 0-based, so month 3 selects index 2. The hour and
// minute indices equal their values through fillNumbers.
void TGlobalForm::setFields(DateFields& f, const DateTime& when)
{
    f.year->setValue(when.date.year);
    f.month->setCurrentIndex(when.date.month - 1);
    f.day->setValue(when.date.day);
    f.hour->setCurrentIndex(when.time.hour());
    f.minute->setCurrentIndex(when.time.minute());
}

// When Date reports the combination invalid, the error shows the fields unpadded as year-month-day
// hour:minute and nothing is returned. Seconds are always 0.
std::optional<DateTime> TGlobalForm::fieldsValue(const DateFields& f)
{
    const Date date{f.year->value(), f.month->currentIndex() + 1, f.day->value()};
    const int hour = f.hour->currentIndex(), minute = f.minute->currentIndex();
    if (!date.isValid()) {
        showError(msg("@cWrondDate") + ": \"" + std::to_string(date.year) + "-" + std::to_string(date.month) + "-"
                  + std::to_string(date.day) + " " + std::to_string(hour) + ":" + std::to_string(minute) + "\"");
        return std::nullopt;
    }
    return DateTime{date, Time::fromHms(hour, minute, 0)};
}

void TGlobalForm::btnOkClick()
{
    // A call that arrives while a run is pumping events, or a direct call during a run, does
    // nothing.
    if (busy_)
        return;
    // The start date is read first. If it is invalid, its single error ends the click and the end
    // date is not checked.
    const std::optional<DateTime> start = fieldsValue(start_);
    if (!start)
        return;
    const std::optional<DateTime> end = fieldsValue(end_);
    if (!end)
        return;
    search::GlobalSearchTerms terms;
    terms.start = *start;
    terms.end = *end;
    // Only the called numbers are collected before checkTerms, and the check runs before any file
    // dialog. Extensions are added after the save choice.
    for (int i = 0; i < numbers_.list->count(); ++i)
        terms.numbers.push_back(numbers_.list->item(i)->text().toStdString());
    switch (search::checkTerms(terms)) {
    case search::TermsCheck::StartLater:
        showError(msg("@cStartLater"));
        return;
    case search::TermsCheck::NoNumbers:
        showError(msg("@cNoCalls"));
        return;
    case search::TermsCheck::Ok:
        break;
    }

    const std::string lst = lists::listFolder(settings_.SiteDataPath);
    std::optional<std::string> chosen;
    // Tests set chooseSaveName in place of the dialog. The dialog opens in the site's list folder.
    // An empty result means the user cancelled.
    if (chooseSaveName) {
        chosen = chooseSaveName();
    } else {
        chosen = askSaveFile(this, QString(), qs(lst), "DBF (*.dbf)", "dbf");
    }
    if (!chosen)
        return;
    search::GlobalSearch globalSearch(settings_.SharedDataPath);
    // Any folder takes the list; in the site's LST folder it is one of the saved lists. It never
    // replaces a table of the system.
    const std::optional<search::ListTarget> target = globalSearch.listTarget(lst, *chosen);
    if (!target) {
        showError(msg("@cBadName") + *chosen);
        return;
    }
    // askListReplace gets the target's folder and name. An empty answer stops before any search.
    const std::optional<lists::ListReplace> replace =
        askListReplace(target->folder, target->name, settings_.LanguageIndex);
    if (!replace)
        return;
    for (int i = 0; i < exts_.list->count(); ++i)
        terms.extensions.push_back(exts_.list->item(i)->text().toStdString());

    // A cancel_ flag left from an earlier run is cleared, so it cannot stop this run at its first
    // step.
    cancel_ = false;
    busy_ = true;
    btnOk->setEnabled(false);
    std::optional<search::GlobalSearchTotals> totals;
    try {
        // The busy cursor lasts only for the try block, so it is gone before any error is shown.
        BusyCursor hourglass;
        totals = globalSearch.run(
            terms, msg("@cSumTotal"),
            [this](const std::string& site, const Date& day) {
                lblProgress->setText(qs(site + " : " + DateToStr(day)));
                QApplication::processEvents();
                return stepAllowed();
            },
            // The first search of a month makes its index first: months of calls take a while.
            [this](const std::string& site, const std::string& table, int made, int total) {
                lblProgress->setText(
                    qs(site + " : " + table + " (" + std::to_string(made + 1) + "/" + std::to_string(total) + ")"));
                QApplication::processEvents();
                return stepAllowed();
            });
        // A run that returns no totals saves nothing, and below it writes no period.
        if (totals)
            globalSearch.save(target->folder, target->name, terms, *totals, msg("@cExtensions"), msg("@cCalls"),
                              *replace);
    } catch (...) {
        // The dialog is made usable again before the exception goes on to the Search handler's
        // showError.
        busy_ = false;
        btnOk->setEnabled(true);
        lblProgress->clear();
        throw;
    }
    busy_ = false;
    btnOk->setEnabled(true);
    lblProgress->clear();
    if (totals) {
        IniFile ini(settings_.ExeDir + kIniFileName);
        search::writeSearchPeriod(ini, {terms.start, terms.end});
    }
    // reject set closeAfter_ during the run; it is acted on now that busy_ is false, through
    // QDialog::reject so the busy check is skipped.
    if (closeAfter_)
        QDialog::reject();
}

// Without a pending Cancel, the run goes on. With one, a yes stops the run and leaves closeAfter_
// set, so the dialog closes once the run returns.
bool TGlobalForm::stepAllowed()
{
    if (!cancel_)
        return true;
    if (askYesNo(msg("@cCancelQry"), false))
        return false;
    // The user goes on: the search is not asked again until Cancel is pressed again.
    cancel_ = false;
    closeAfter_ = false;
    return true;
}

// Cancel goes through reject, so a press during a search only asks the run to stop.
void TGlobalForm::btnCancelClick() { reject(); }

// QDialog sends Esc here as well. While busy_, only the flags are set, and the next progress
// callback asks the user through stepAllowed.
void TGlobalForm::reject()
{
    if (busy_) {
        cancel_ = true;
        closeAfter_ = true;
        return;
    }
    QDialog::reject();
}

}  // namespace klv
