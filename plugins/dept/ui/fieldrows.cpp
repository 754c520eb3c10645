/*
 * Helper functions the property dialogs use to build form rows and to move values between edits
 * and stored fields. Labels get only an object name here; their text is filled in later from a
 * word table keyed by that name. Numbers are shown through showNumber, times of day pass through
 * the h:mm:ss conversions, and typed text comes back through textOf.
 */
#include "plugins/dept/ui/fieldrows.h"

#include "common/numtext.h"
#include "common/timetext.h"
#include "platform/gui/numedit.h"
#include "platform/text/textform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <charconv>

namespace klv::dept {

QLabel* addRow(QFormLayout* form, const char* labelName, QWidget* field)
{
    auto* label = new QLabel(form->parentWidget());
    label->setObjectName(labelName);
    // The buddy lets the mnemonic in the label's text move focus to the field.
    label->setBuddy(field);
    form->addRow(label, field);
    return label;
}

QWidget* fieldPair(QWidget* parent, QWidget* first, QWidget* second)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    // Zero margins keep the pair aligned with the single fields of the form.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(first);
    row->addWidget(second);
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

TNumEdit* numEdit(QWidget* parent, const char* name)
{
    auto* edit = new TNumEdit(parent);
    edit->setObjectName(name);
    return edit;
}

void showNumber(TNumEdit* edit, double value)
{
    char buf[64];
    // The value is written with four fixed decimals, then trailing zeros and a bare point are cut.
    // For example 2.5 becomes "2.5000" and then "2.5", 3 becomes "3.0000", "3." and finally "3",
    // and -0.00001 becomes "-0.0000" and then "-0", which the check below turns into "0".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    // If to_chars fails, the text is empty, but the value is still set below.
    std::string text(buf, ec == std::errc() ? end : buf);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text == "-0")
        text = "0";
    // The point is swapped for the program's separator only after trimming, because the trimming
    // looks for '.'.
    for (char& c : text)
        if (c == '.')
            c = decimalSeparator();
    edit->setText(QString::fromStdString(text));
    edit->setValue(value);
}

void showSeconds(QLineEdit* edit, int seconds) { edit->setText(QString::fromStdString(SecToTimeStr(seconds))); }

int secondsOf(const QLineEdit* edit) { return TimeStrToSec(edit->text().toStdString()); }

std::string textOf(const QLineEdit* edit)
{
    // The spaces around a typed text are no part of it; a control character stays, for the
    // table's rule to refuse, as the web's forms leave it (platform/text/textform.h).
    const std::string text = edit->text().toStdString();
    return std::string(withoutSpaces(text));
}

}  // namespace klv::dept
