// TNumEdit: a single-line edit for a number. Keys other than digits, backspace, the decimal
// character and a leading minus are refused; any other text that arrives (paste, setText)
// is checked at every change and replaced by "0" when it is no number.
#pragma once

#include <QLineEdit>

namespace klv {

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(bool ErrorBeep READ ErrorBeep WRITE setErrorBeep)

public:
    // Takes the program's decimal separator of this moment.
    explicit TNumEdit(QWidget* parent = nullptr);

    // The last valid number of the text; 0 for an empty text.
    double Value() const { return value_; }
    // Stores the number only; the text is the caller's (setText).
    void setValue(double value) { value_ = value; }

    bool ErrorBeep() const { return errorBeep_; }
    void setErrorBeep(bool on) { errorBeep_ = on; }

    QChar decimalChar() const { return decimal_; }

signals:
    // After every change of the text has been checked and Value set; connect here rather than
    // to textChanged, whose argument may be a text that is about to become "0".
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Change();
    void refuseKey(QKeyEvent* event);

    QChar decimal_;
    bool hasDecimal_ = false;
    bool hasMinus_ = false;
    double value_ = 0;
    bool errorBeep_ = false;
};

}  // namespace klv
