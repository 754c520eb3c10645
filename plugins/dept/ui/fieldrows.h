#pragma once
// Small pieces the property dialogs build their fields from: a labelled row, numbers in
// numeric edits, times of day as "h:mm:ss".

#include <QString>

#include <string>

class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace klv {
class TNumEdit;
}

namespace klv::dept {

// A row of the form: a label named labelName (its text from the word table) for field.
QLabel* addRow(QFormLayout* form, const char* labelName, QWidget* field);
// Two fields side by side in one row of a form.
QWidget* fieldPair(QWidget* parent, QWidget* first, QWidget* second);
// A line edit named name holding at most maxLength characters (0: no limit).
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = 0);
TNumEdit* numEdit(QWidget* parent, const char* name);

// A number as a numeric edit shows it: up to four decimals with the program's separator.
void showNumber(TNumEdit* edit, double value);
// Seconds as "h:mm:ss" and back.
void showSeconds(QLineEdit* edit, int seconds);
int secondsOf(const QLineEdit* edit);
// A typed text as it is stored: without the spaces around it.
std::string textOf(const QLineEdit* edit);

}  // namespace klv::dept
