// TRectime: the period and site of a re-pricing. "&Kigyüjtés" moves the outgoing calls of the
// period into the work table (repricing.h) and closes with OK, after which the main window
// prices them; a stop, a backup left by an earlier run or a failure closes it with Cancel and
// leaves every monthly table as it was.
#pragma once

// moc cannot read the C++20 library headers that the date types bring in.
#ifndef Q_MOC_RUN
#include "platform/rights/rightproof.h"
#include "repricing/repricing.h"
#endif

#include <QDialog>

#include <string>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace klv {

struct MainSettings;
class TableChecks;
class WordTable;

// The last period of a site: Recalc.ini of the site folder, section [RECALC].
struct RecalcIni {
    Date startDate;
    Date endDate;
    int startTime = 0;
    int endTime = 86399;
};
RecalcIni readRecalcIni(const std::string& siteFolder, const Date& today);
void writeRecalcIni(const std::string& siteFolder, const RecalcIni& values);

class TRectime : public QDialog {
    Q_OBJECT

public:
    TRectime(MainSettings& settings, TableChecks& checks, RightProof<rights::Recalc> right, QWidget* parent = nullptr);

    void Modiday();  // the start's year or month changed
    void modiveg();  // the end's year or month changed
    void btnGyujtClick();
    void btnCancelClick();
    // The period the controls show.
    RepricePeriod shownPeriod() const;
    std::string msg(std::string_view key) const;

    QSpinBox* seStartYear = nullptr;
    QComboBox* cbStartMonth = nullptr;
    QCalendarWidget* calStart = nullptr;
    QComboBox* cbStartHour = nullptr;
    QComboBox* cbStartMin = nullptr;
    QSpinBox* seEndYear = nullptr;
    QComboBox* cbEndMonth = nullptr;
    QCalendarWidget* calEnd = nullptr;
    QComboBox* cbEndHour = nullptr;
    QComboBox* cbEndMin = nullptr;
    QComboBox* cbSys = nullptr;
    QProgressBar* Gauge = nullptr;
    QLabel* lblCalls = nullptr;
    QLabel* lblCount = nullptr;
    QPushButton* btnGyujt = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void fillMonths();
    void fillSites();
    void showDate(QSpinBox* year, QComboBox* month, QCalendarWidget* calendar, const Date& date);
    void follow(QSpinBox* year, QComboBox* month, QCalendarWidget* calendar);
    // Moves the calls; the outcome decides how the window closes.
    RepriceResult::Outcome gyujtes(const RepricePeriod& period);

    MainSettings& s_;
    TableChecks& checks_;
    bool running_ = false;
    bool cancel_ = false;
    bool activated_ = false;
    RightProof<rights::Recalc> right_;
};

const WordTable& rectimeWords();

}  // namespace klv
