/*
 * Shows one year's holidays in a 32-row by 13-column grid. The first row holds the month names and
 * the first column the day numbers; every other cell is the day `row` of month `column`. The year
 * spin box drives loading: each value it emits reloads that year through HolidayCalendar into
 * year_ and repaints, and the first show sets it to today's year. A double click toggles that date
 * in the calendar, re-reads the year and repaints, so the grid follows the stored set. Every
 * handler goes through run, which wraps it in runGuarded with this window's word table and
 * language.
 */
#include "main/ui/masterdata/holidaywindow.h"

#include "common/clock.h"
#include "main/core/settings/mainsettings.h"
#include "main/ui/masterdata/windowparts.h"
#include "platform/words/wordtable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace klv {

// Built on the first call as a function-local static and shared by every window afterwards.
const WordTable& unnepWords()
{
    static const WordTable table{
        {"%Form%", "Ünnepnapok", "Holidays", ""},
        {"lblYearEdit", "Év:", "Year:", ""},
        {"btnClose", "&Bezár", "&Close", ""},
    };
    return table;
}

namespace {

// Capitalises only the first letter, so a locale's lowercase month and day names start with a
// capital. An empty string is returned unchanged.
QString capitalised(QString s)
{
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

}  // namespace

TUnnepForm::TUnnepForm(MainSettings& settings, RightProof<rights::Holiday> right, QWidget* parent)
    : QDialog(parent), s_(settings), right_(right)
{
    setObjectName("UnnepForm");
    setModal(true);
    YearEdit = makeNamed<QSpinBox>(this, "YearEdit");
    // The same bounds that YearEditChange checks, so any value the spin box emits passes that
    // guard.
    YearEdit->setRange(1990, 2200);
    YearEdit->setKeyboardTracking(true);
    // 32 rows are the heading row plus days 1..31. 13 columns are the heading column plus the
    // twelve months.
    StringGrid1 = makeNamed<QTableWidget>(this, "StringGrid1", 32, 13);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(50);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    // Cells are read-only. Changing a day happens only through a double click.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    btnClose = makeNamed<QPushButton>(this, "btnClose");

    // The headings: month names over the columns, day numbers down the first one.
    const QLocale locale;
    const QBrush face = palette().button();
    for (int column = 0; column < 13; ++column)
        for (int row = 0; row < 32; ++row) {
            auto* item = new QTableWidgetItem;
            // Heading cells are enabled but not selectable and use the button colour. The corner
            // cell (0,0) gets no text.
            if (row == 0 || column == 0) {
                item->setBackground(face);
                item->setFlags(Qt::ItemIsEnabled);
                if (row == 0 && column > 0)
                    item->setText(capitalised(locale.monthName(column, QLocale::LongFormat)));
                else if (column == 0 && row > 0)
                    item->setText(QString::number(row));
            }
            StringGrid1->setItem(row, column, item);
        }
    StringGrid1->setColumnWidth(0, 50);
    // A month whose name is longer than a cell gets the room it needs ("Szeptember" whole).
    int gridWidth = 50;
    for (int column = 1; column < 13; ++column) {
        // The width of the month name plus 8 of padding. A column never gets narrower than 50, and
        // gridWidth sums the columns to size the window below.
        const int needed = StringGrid1->fontMetrics().horizontalAdvance(StringGrid1->item(0, column)->text()) + 8;
        StringGrid1->setColumnWidth(column, std::max(50, needed));
        gridWidth += StringGrid1->columnWidth(column);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(labelFor(YearEdit));
    top->addWidget(YearEdit);
    top->addStretch(1);
    top->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    // 32 rows of 18 plus 80 for the year row and the margins.
    resize(gridWidth + 40, 32 * 18 + 80);
    unnepWords().apply(this, s_.LanguageIndex);

    // Each value the spin box emits loads that year. With keyboard tracking on, this happens while
    // the user is still typing.
    connect(YearEdit, &QSpinBox::valueChanged, this, [this](int year) { run([this, year] { YearEditChange(year); }); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { run([this, row, column] { StringGrid1DblClick(row, column); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TUnnepForm::run(const std::function<void()>& handler) { runGuarded(unnepWords(), s_.LanguageIndex, handler); }

void TUnnepForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // activated_ limits FormActivate to the first show, so later shows keep whichever year the
    // user chose.
    if (!activated_) {
        activated_ = true;
        run([this] { FormActivate(); });
    }
}

void TUnnepForm::FormActivate()
{
    const int year = Clock::today().year;
    // setValue with the value already shown emits no valueChanged, so in that case the year is
    // loaded directly.
    if (YearEdit->value() == year)
        YearEditChange(year);
    else
        YearEdit->setValue(year);
}

void TUnnepForm::YearEditChange(int year)
{
    if (year < 1990 || year > 2200)
        return;
    // open writes the default set for a year that has no holidays, as the header states.
    year_ = HolidayCalendar(s_.SharedDataPath).open(right_, year);
    paintYear();
}

void TUnnepForm::paintYear()
{
    const QLocale locale;
    const QBrush window = palette().base();
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 31; ++day) {
            QTableWidgetItem* item = StringGrid1->item(day, month);
            const Date date{year_.year, month, day};
            // Days that a month lacks, such as 30 February, become black, empty and unselectable.
            if (!date.isValid()) {
                item->setText(QString());
                item->setBackground(Qt::black);
                item->setFlags(Qt::ItemIsEnabled);
                continue;
            }
            item->setText(capitalised(locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)));
            // Holidays are red. Every other valid day gets the base colour, which also clears the
            // red of a day toggled off.
            item->setBackground(year_.days.count(date) ? QBrush(Qt::red) : window);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
}

void TUnnepForm::StringGrid1DblClick(int day, int month)
{
    // `day` is the row and `month` is the column, so this rejects the heading row and column. The
    // isValid check below rejects the black cells.
    if (day < 1 || month < 1 || month > 12)
        return;
    const Date date{year_.year, month, day};
    if (!date.isValid())
        return;
    HolidayCalendar calendar(s_.SharedDataPath);
    calendar.toggle(right_, date);
    // The year is re-read after the toggle so that year_ and the grid show the stored state.
    year_ = calendar.year(year_.year);
    paintYear();
}

}  // namespace klv
