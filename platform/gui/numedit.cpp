#include "platform/gui/numedit.h"

#include "common/numtext.h"

#include <QApplication>
#include <QKeyEvent>

namespace klv {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent), decimal_(QLatin1Char(decimalSeparator()))
{
    connect(this, &QLineEdit::textChanged, this, &TNumEdit::Change);
}

void TNumEdit::refuseKey(QKeyEvent* event)
{
    if (errorBeep_)
        QApplication::beep();
    event->accept();
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Keys that type nothing (moving, deleting, shortcuts such as paste) are the edit's own;
    // whatever text they bring is checked by Change.
    const bool typesChar =
        typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (event->key() == Qt::Key_Backspace || !typesChar) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = typed[0];
    bool pass = false;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        pass = true;
    else if (c == decimal_)
        pass = !text().isEmpty() && !hasDecimal_;
    else if (c == QLatin1Char('-'))
        pass = text().isEmpty() && !hasMinus_;
    if (pass)
        QLineEdit::keyPressEvent(event);
    else
        refuseKey(event);
}

void TNumEdit::Change()
{
    const QString current = text();
    if (current.isEmpty()) {
        value_ = 0;
        hasDecimal_ = false;
        hasMinus_ = false;
    } else if (current != QLatin1String("-")) {
        // Only the control's own decimal character counts ("12," is 12); a pasted "1.5" where
        // it is "," is no number.
        const std::optional<double> parsed = parseFloatStr(current.toStdString(), decimal_.toLatin1());
        if (parsed) {
            hasDecimal_ = current.contains(decimal_);
            hasMinus_ = current.startsWith(QLatin1Char('-'));
            value_ = *parsed;
        } else {
            hasDecimal_ = false;
            hasMinus_ = false;
            setText(QStringLiteral("0"));  // comes back here with a valid text
            return;
        }
    }
    emit changed();
}

}  // namespace klv
