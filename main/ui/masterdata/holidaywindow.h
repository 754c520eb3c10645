#pragma once
// TUnnepForm: the holiday calendar of one year as a month-by-day grid; a double click makes a
// day a holiday or a workday. A year opened without holidays gets its default set written.

#include "main/core/masterdata/holidaycalendar.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

class QPushButton;
class QSpinBox;
class QTableWidget;

namespace klv {

struct MainSettings;
class WordTable;

class TUnnepForm : public QDialog {
    Q_OBJECT

public:
    TUnnepForm(MainSettings& settings, RightProof<rights::Holiday> right, QWidget* parent = nullptr);

    void FormActivate();
    // Loads a year, writing the default set of a year without holidays (a value outside
    // 1990..2200 is ignored).
    void YearEditChange(int year);

    const HolidayYear& shown() const { return year_; }
    QSpinBox* YearEdit = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A double click on the cell of column `month` and row `day`.
    void StringGrid1DblClick(int day, int month);
    void paintYear();
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    HolidayYear year_;
    bool activated_ = false;
    RightProof<rights::Holiday> right_;
};

const WordTable& unnepWords();

}  // namespace klv
