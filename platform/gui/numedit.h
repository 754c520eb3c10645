// TNumEdit: a single-line edit for a number. Keys other than digits, backspace, the decimal
// character and a leading minus are refused; the other of "," and "." counts as the decimal
// character (taken in its place where the field takes decimals, refused with the field's message
// where it does not). Any other text that arrives (paste, setText) is checked at every change
// and replaced by "0" when it is no number.
// A number the field cannot hold (beyond its range, or with decimals in a whole field) is
// refused with a message that says what the field takes, and the text stays as it was: a caller
// that reads Value() into its column never gets a number wrapped or cut.
#pragma once

#include <QLineEdit>

namespace klv {

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(bool ErrorBeep READ ErrorBeep WRITE setErrorBeep)

public:
    // The range a 32-bit whole number holds: what a field takes unless it is told otherwise.
    static constexpr double kIntMin = -2147483648.0;
    static constexpr double kIntMax = 2147483647.0;

    // Takes the program's decimal separator of this moment.
    explicit TNumEdit(QWidget* parent = nullptr);

    // The last valid number of the text; 0 for an empty text.
    double Value() const { return value_; }
    // Stores the number only; the text is the caller's (setText).
    void setValue(double value) { value_ = value; }

    bool ErrorBeep() const { return errorBeep_; }
    void setErrorBeep(bool on) { errorBeep_ = on; }

    QChar decimalChar() const { return decimal_; }

    // A whole field refuses the decimal character and any text whose number has decimals.
    void setWhole(bool whole) { whole_ = whole; }
    bool whole() const { return whole_; }
    // The numbers the field takes; minimum <= 0 <= maximum, so that a number typed on into
    // the range is never refused on its way.
    void setRange(double minimum, double maximum);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

signals:
    // After every change of the text has been checked and Value set; connect here rather than
    // to textChanged, whose argument may be a text that is about to become "0".
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Change();
    void refuseKey(QKeyEvent* event);
    // The message of a refused number, or an empty text when the field holds it.
    QString refusal(double value, const QString& text) const;
    // Shows the refusal once the key or paste that brought it has been handled.
    void tellLater(const QString& message);

    QChar decimal_;
    QChar otherMark_;  // "." where the decimal character is ",", and the other way round
    bool hasDecimal_ = false;
    bool hasMinus_ = false;
    double value_ = 0;
    bool errorBeep_ = false;
    bool whole_ = false;
    double minimum_ = kIntMin;
    double maximum_ = kIntMax;
    QString accepted_;  // the text last taken, put back when a number is refused
    QString pendingMessage_;
};

}  // namespace klv
