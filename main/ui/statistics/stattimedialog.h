#pragma once
// TStaTime: the date dialog of the statistics window ("Statisztika idő"): year, month and day.

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace klv {

class TStaTime : public QDialog {
    Q_OBJECT
public:
    explicit TStaTime(int lang, QWidget* parent = nullptr);

    // The window enables month and day by its time unit before showing the dialog.
    void enableFields(bool month, bool day);
    void setDate(int year, int monthIndex, int dayIndex);
    int year() const;
    int monthIndex() const;  // 0 = January
    int dayIndex() const;    // 0 = "01"
    // The month as the list shows it ("Március").
    QString monthName() const;

private:
    QSpinBox* YearEdit;
    QComboBox* MonthEdit;
    QComboBox* DayEdit;
};

}  // namespace klv
