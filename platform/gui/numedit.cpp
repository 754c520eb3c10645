#include "platform/gui/numedit.h"

#include "common/numtext.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace klv {

namespace {

const WordTable& numEditWords()
{
    static const WordTable table{
        {"@cWhole", "Ez a mező csak egész számot fogad el: ", "This field takes whole numbers only: ", ""},
        {"@cMark", "A tizedesjel egy számban egyszer, számjegy után állhat: ",
         "A number takes one decimal mark, after a digit: ", ""},
        {"@cRange",
         "Ez a mező csak %1 és %2 közötti számot fogad el: ", "This field takes numbers from %1 to %2 only: ", ""},
    };
    return table;
}

// A limit as the user types it: whole limits without decimals, others with up to four.
QString limitText(double value, QChar decimal)
{
    if (std::floor(value) == value)
        return QString::number(value, 'f', 0);
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), decimal);
}

}  // namespace

TNumEdit::TNumEdit(QWidget* parent)
    : QLineEdit(parent),
      decimal_(QLatin1Char(decimalSeparator())),
      otherMark_(decimal_ == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','))
{
    connect(this, &QLineEdit::textChanged, this, &TNumEdit::Change);
}

void TNumEdit::setRange(double minimum, double maximum)
{
    minimum_ = std::min(minimum, 0.0);
    maximum_ = std::max(maximum, 0.0);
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
    // The other of "," and "." is meant as the decimal mark as well (a person types what the
    // keyboard or habit gives): taken as it where the field takes decimals, told where it does
    // not; never dropped, which would make "12,5" 125.
    const bool otherMark = c == otherMark_;
    bool pass = false;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        pass = true;
    else if ((c == decimal_ || otherMark) && whole_)
        // Said, not just dropped: "1,5" would silently become 15.
        tellLater(numEditWords().qtext("@cWhole") + text() + c);
    else if (c == decimal_ || otherMark) {
        if (text().isEmpty() || text() == QLatin1String("-") || hasDecimal_) {
            tellLater(numEditWords().qtext("@cMark") + text() + c);
        } else if (otherMark) {
            insert(decimal_);
            event->accept();
            return;
        } else {
            pass = true;
        }
    } else if (c == QLatin1Char('-'))
        pass = text().isEmpty() && !hasMinus_;
    if (pass)
        QLineEdit::keyPressEvent(event);
    else
        refuseKey(event);
}

QString TNumEdit::refusal(double value, const QString& text) const
{
    if (whole_ && std::floor(value) != value)
        return numEditWords().qtext("@cWhole") + text;
    if (value < minimum_ || value > maximum_)
        return numEditWords().qtext("@cRange").arg(limitText(minimum_, decimal_), limitText(maximum_, decimal_)) + text;
    return {};
}

void TNumEdit::tellLater(const QString& message)
{
    // Keys typed on past the limit make one message, naming the last text refused.
    const bool queued = !pendingMessage_.isEmpty();
    pendingMessage_ = message;
    if (queued)
        return;
    QTimer::singleShot(0, this, [edit = QPointer<TNumEdit>(this)] {
        if (!edit)
            return;
        const QString shown = std::exchange(edit->pendingMessage_, QString());
        notify(shown.toStdString(), MsgType::Error);
    });
}

void TNumEdit::Change()
{
    const QString current = text();
    if (current.isEmpty()) {
        value_ = 0;
        hasDecimal_ = false;
        hasMinus_ = false;
    } else if (current != QLatin1String("-")) {
        // A text that arrives with the other mark as its one decimal mark ("1.5" pasted where
        // it is ","): read as the decimal mark where the field takes decimals, refused where it
        // does not. Any other text counts only the control's own decimal character.
        if (current.count(otherMark_) == 1 && !current.contains(decimal_)) {
            if (whole_) {
                tellLater(numEditWords().qtext("@cWhole") + current);
                setText(current == accepted_ ? QStringLiteral("0") : accepted_);
            } else {
                setText(QString(current).replace(otherMark_, decimal_));  // comes back here
            }
            return;
        }
        const std::optional<double> parsed = parseFloatStr(current.toStdString(), decimal_.toLatin1());
        if (!parsed) {
            hasDecimal_ = false;
            hasMinus_ = false;
            setText(QStringLiteral("0"));  // comes back here with a valid text
            return;
        }
        if (const QString refused = refusal(*parsed, current); !refused.isEmpty()) {
            tellLater(refused);
            // Back to the text last taken (comes back here); "0" where that one is refused too.
            setText(current == accepted_ ? QStringLiteral("0") : accepted_);
            return;
        }
        hasDecimal_ = current.contains(decimal_);
        hasMinus_ = current.startsWith(QLatin1Char('-'));
        value_ = *parsed;
    }
    accepted_ = current;
    emit changed();
}

}  // namespace klv
