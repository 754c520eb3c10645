#pragma once
// The pay-mode choice of the property dialogs: cash "K", transfer "A", cheque "C".

#include <QGroupBox>

#include <string>

class QRadioButton;

namespace klv::dept {

class PayModeBox : public QGroupBox {
    Q_OBJECT

public:
    explicit PayModeBox(QWidget* parent = nullptr);
    // "A" transfer, "C" cheque, anything else cash.
    void setLetter(const std::string& letter);
    std::string letter() const;

signals:
    void changed();

private:
    QRadioButton* cash_;
    QRadioButton* transfer_;
    QRadioButton* cheque_;
};

}  // namespace klv::dept
