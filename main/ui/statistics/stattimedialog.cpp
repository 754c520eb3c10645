/*
 * Builds the statistics date dialog from a year spin box, a month list named by the language's
 * locale and a day list of two-digit numbers, with month and day picked by index. The constructor
 * fills the lists and preselects today. The window then calls enableFields for its time unit and
 * setDate for a starting point, and reads year, monthIndex, dayIndex and monthName after exec
 * returns.
 */
#include "main/ui/statistics/stattimedialog.h"

#include "main/ui/statistics/pickerwords.h"
#include "platform/gui/uilanguage.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klv {

TStaTime::TStaTime(int lang, QWidget* parent) : QDialog(parent)
{
    setObjectName("StaTime");
    const WordTable& w = statPickerWords();
    setWindowTitle(w.qtext("TStaTime", lang));
    YearEdit = new QSpinBox(this);
    YearEdit->setObjectName("YearEdit");
    // The spin box clamps any value outside 1990..2100, so setDate with an earlier or later year
    // shows the nearest end of the range.
    YearEdit->setRange(1990, 2100);
    MonthEdit = new QComboBox(this);
    MonthEdit->setObjectName("MonthEdit");
    const QLocale locale = localeOf(lang);
    for (int m = 1; m <= 12; ++m) {
        // The first letter of the locale's standalone month name is upper-cased, so a lower-case
        // "március" is listed as "Március".
        QString name = locale.standaloneMonthName(m, QLocale::LongFormat);
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        MonthEdit->addItem(name);
    }
    DayEdit = new QComboBox(this);
    DayEdit->setObjectName("DayEdit");
    // The day list always has 31 entries, whatever the month, so "31" can be picked for any month.
    for (int d = 1; d <= 31; ++d)
        DayEdit->addItem(QString::asprintf("%02d", d));
    auto* ok = new QPushButton("&Ok", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* form = new QFormLayout;
    form->addRow(w.qtext("lblYear", lang), YearEdit);
    form->addRow(w.qtext("lblMonth", lang), MonthEdit);
    form->addRow(w.qtext("lblDay", lang), DayEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ok, 0, Qt::AlignRight);

    const QDate today = QDate::currentDate();
    // setDate takes zero-based indices, hence the minus ones: 15 March gives month index 2 and day
    // index 14.
    setDate(today.year(), today.month() - 1, today.day() - 1);
}

void TStaTime::enableFields(bool month, bool day)
{
    MonthEdit->setEnabled(month);
    DayEdit->setEnabled(day);
}

void TStaTime::setDate(int y, int monthIdx, int dayIdx)
{
    YearEdit->setValue(y);
    // Out-of-range indices are clamped instead of leaving a list without a current item: -1
    // becomes 0 and 12 becomes 11.
    MonthEdit->setCurrentIndex(std::clamp(monthIdx, 0, 11));
    DayEdit->setCurrentIndex(std::clamp(dayIdx, 0, 30));
}

int TStaTime::year() const { return YearEdit->value(); }
int TStaTime::monthIndex() const { return MonthEdit->currentIndex(); }
int TStaTime::dayIndex() const { return DayEdit->currentIndex(); }
QString TStaTime::monthName() const { return MonthEdit->currentText(); }

}  // namespace klv
