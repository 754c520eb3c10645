/*
 * Asks for a start and end date and for the scope of a relocation: the current unit, the selected
 * units or all units. Each date is picked from an editable year combo, a month-name combo and a
 * day combo. The end day list follows the length of the chosen end month, while the start day list
 * always holds 01 to 31. On every close the combos are read back into start_ and end_; a part that
 * does not parse keeps the earlier value, and accepting is refused while the end precedes the
 * start.
 */
#include "plugins/dept/ui/relocationdialog.h"

#include "platform/gui/monthnames.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace klv::dept {

namespace {

const WordTable& relocationWords()
{
    static const WordTable table{
        {"%Form%", "Költséghely áthelyezés", "Department relocation", "Department relocation"},
        {"lblStart", "Áthelyezés  kezdete:", "Start of relocation:", ""},
        {"lblEnd", "Vége:", "End time:", ""},
        {"GrpAtrakMod", "&Módszer", "&Mode:", ""},
        {"rbAtrakCurrent", "&Aktuális egységet", "Aktual &unit", ""},
        {"rbAtrakSelected", "&Kijelölt egységeket", "&Selected units", ""},
        {"rbAtrakAll", "&Minden egységet", "&All units", ""},
        {"btnatrak", "Át&helyezés", "&Relocate", ""},
        {"btncancel", "&Mégsem", "&Cancel", "R&enunta"},
    };
    return table;
}

QComboBox* combo(QWidget* parent, const char* name, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    return c;
}

// Refills the day list with 1..days, as "01".."31" when padded, and keeps the day shown before,
// clamped to the new length. For example, a kept "31" with days 30 selects the 30th. The blocker
// keeps clear() and addItem() from emitting change signals during the refill.
void fillDays(QComboBox* combo, int days, bool padded)
{
    const QString kept = combo->currentText();
    const QSignalBlocker block(combo);
    combo->clear();
    for (int d = 1; d <= days; ++d)
        combo->addItem(padded ? QString("%1").arg(d, 2, 10, QChar('0')) : QString::number(d));
    // "05" gives 5; text that is not a number gives 0, which selects the first day.
    const int keptDay = kept.toInt();
    combo->setCurrentIndex(keptDay >= 1 ? std::min(keptDay, days) - 1 : 0);
}

std::optional<int> number(const QString& text)
{
    bool ok = false;
    // Trimmed, so " 2024 " parses; empty or non-numeric text gives nullopt.
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<Date> dateOf(std::optional<int> year, int monthIndex, const QString& dayText)
{
    const auto day = number(dayText);
    // Month index -1 means no month is selected.
    if (!year || !day || monthIndex < 0)
        return std::nullopt;
    // The combo index is zero-based, so index 0 becomes month 1; a triple that Date::isValid
    // rejects gives nullopt, like an unparsable part.
    const Date d{*year, monthIndex + 1, *day};
    return d.isValid() ? std::optional<Date>(d) : std::nullopt;
}

}  // namespace

TfrmEgysegAtrak::TfrmEgysegAtrak(int lang, const Date& defaultStart, const Date& defaultEnd, RelocationMode defaultMode,
                                 QWidget* parent)
    : QDialog(parent), lang_(lang), start_(defaultStart), end_(defaultEnd)
{
    setObjectName("frmEgysegAtrak");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    auto* lblStart = new QLabel(this);
    lblStart->setObjectName("lblStart");
    auto* lblEnd = new QLabel(this);
    lblEnd->setObjectName("lblEnd");
    // Only the year combos are editable, so a year outside the listed 21 can be typed; month and
    // day come from fixed lists.
    cbEvStart_ = combo(this, "cbEvStart", true);
    cbHoStart_ = combo(this, "cbHoStart");
    cbNapStart_ = combo(this, "cbNapStart");
    cbEvVeg_ = combo(this, "cbEvVeg", true);
    cbHoVeg_ = combo(this, "cbHoVeg");
    cbNapVeg_ = combo(this, "cbNapVeg");
    grid->addWidget(lblStart, 0, 0);
    grid->addWidget(cbEvStart_, 0, 1);
    grid->addWidget(cbHoStart_, 0, 2);
    grid->addWidget(cbNapStart_, 0, 3);
    grid->addWidget(lblEnd, 1, 0);
    grid->addWidget(cbEvVeg_, 1, 1);
    grid->addWidget(cbHoVeg_, 1, 2);
    grid->addWidget(cbNapVeg_, 1, 3);

    auto* group = new QGroupBox(this);
    group->setObjectName("GrpAtrakMod");
    auto* groupLayout = new QVBoxLayout(group);
    const char* names[] = {"rbAtrakCurrent", "rbAtrakSelected", "rbAtrakAll"};
    for (int i = 0; i < 3; ++i) {
        modes_[i] = new QRadioButton(group);
        modes_[i]->setObjectName(names[i]);
        groupLayout->addWidget(modes_[i]);
    }
    // The RelocationMode value is used as the button index, so its values must run 0..2 in the
    // order of names; mode() relies on the same order.
    modes_[static_cast<int>(defaultMode)]->setChecked(true);
    outer->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto* btnatrak = new QPushButton(this);
    btnatrak->setObjectName("btnatrak");
    // As the default button, Relocate is triggered by Enter.
    btnatrak->setDefault(true);
    auto* btncancel = new QPushButton(this);
    btncancel->setObjectName("btncancel");
    buttons->addStretch();
    buttons->addWidget(btnatrak);
    buttons->addWidget(btncancel);
    outer->addLayout(buttons);
    connect(btnatrak, &QPushButton::clicked, this, &TfrmEgysegAtrak::btnatrakClick);
    // Cancel still passes through done(), which reads the range but skips the order check because
    // the result is not Accepted.
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each year list centres on its default year, which becomes the 11th of 21 entries.
    fillYears(cbEvStart_, defaultStart.year);
    fillMonths(cbHoStart_);
    fillYears(cbEvVeg_, defaultEnd.year);
    fillMonths(cbHoVeg_);
    cbEvStart_->setCurrentText(QString::number(defaultStart.year));
    cbHoStart_->setCurrentIndex(defaultStart.month - 1);
    fillDays(cbNapStart_, 31, true);
    cbNapStart_->setCurrentIndex(defaultStart.day - 1);
    cbEvVeg_->setCurrentText(QString::number(defaultEnd.year));
    cbHoVeg_->setCurrentIndex(defaultEnd.month - 1);
    // The end day list starts padded with 31 entries; the first end year or month change refills
    // it unpadded with that month's day count.
    fillDays(cbNapVeg_, 31, true);
    cbNapVeg_->setCurrentIndex(defaultEnd.day - 1);
    // Connected only after the defaults are set, so setting them does not refill the end days. On
    // the editable year, the signal fires on each typed character.
    connect(cbEvVeg_, &QComboBox::currentTextChanged, this, &TfrmEgysegAtrak::endMonthChanged);
    connect(cbHoVeg_, &QComboBox::currentIndexChanged, this, &TfrmEgysegAtrak::endMonthChanged);
    relocationWords().apply(this, lang_);
}

void TfrmEgysegAtrak::fillYears(QComboBox* combo, int around)
{
    // For around 2024 the list runs from 2014 to 2034.
    for (int y = around - 10; y <= around + 10; ++y)
        combo->addItem(QString::number(y));
}

void TfrmEgysegAtrak::fillMonths(QComboBox* combo) { combo->addItems(monthNames()); }

void TfrmEgysegAtrak::endMonthChanged()
{
    const auto year = number(cbEvVeg_->currentText());
    // While the typed end year is not a number (for example empty mid-edit), focus goes back to it
    // and the day list stays as it was.
    if (!year) {
        cbEvVeg_->setFocus();
        return;
    }
    fillDays(cbNapVeg_, daysInMonth(*year, cbHoVeg_->currentIndex() + 1), false);
}

RelocationMode TfrmEgysegAtrak::mode() const
{
    // The first checked button gives the mode, using the same index order as the constructor.
    for (int i = 0; i < 3; ++i)
        if (modes_[i]->isChecked())
            return static_cast<RelocationMode>(i);
    // Reached only when no button is checked.
    return RelocationMode::AllUnits;
}

void TfrmEgysegAtrak::readRange()
{
    // Only the first four characters of the start year text are parsed, while the end year text is
    // parsed whole. Either date is replaced only when all three parts give a valid date; otherwise
    // the earlier value stays.
    if (auto d =
            dateOf(number(cbEvStart_->currentText().left(4)), cbHoStart_->currentIndex(), cbNapStart_->currentText()))
        start_ = *d;
    if (auto d = dateOf(number(cbEvVeg_->currentText()), cbHoVeg_->currentIndex(), cbNapVeg_->currentText()))
        end_ = *d;
}

// Routed through done() so the Relocate button gets the same range check as any other accept.
void TfrmEgysegAtrak::btnatrakClick() { done(QDialog::Accepted); }

void TfrmEgysegAtrak::done(int result)
{
    // The range is read on every close, Cancel and Escape included, so start() and end() reflect
    // the combos after a cancel too.
    readRange();
    // When the end is before the start, the warning is shown and the dialog stays open; equal
    // dates are accepted.
    if (result == QDialog::Accepted && end_ < start_) {
        // This warning text is fixed here and is not taken from the word table.
        showWarning(" Végidő ne legyen kisebb mint a kezdő !!!");
        return;
    }
    QDialog::done(result);
}

}  // namespace klv::dept
