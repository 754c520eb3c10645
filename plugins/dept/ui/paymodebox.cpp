/*
 * Offers the three pay modes as radio buttons in a group box and converts the choice to and from a
 * one-letter code. The buttons are exclusive within the box, and changed() is emitted once for
 * each switch of mode.
 */
#include "plugins/dept/ui/paymodebox.h"

#include <QRadioButton>
#include <QVBoxLayout>

namespace klv::dept {

PayModeBox::PayModeBox(QWidget* parent) : QGroupBox(parent)
{
    setObjectName("rgFizmod");
    auto* layout = new QVBoxLayout(this);
    cash_ = new QRadioButton(this);
    cash_->setObjectName("rbFizmodK");
    transfer_ = new QRadioButton(this);
    transfer_->setObjectName("rbFizmodA");
    cheque_ = new QRadioButton(this);
    cheque_->setObjectName("rbFizmodC");
    for (QRadioButton* b : {cash_, transfer_, cheque_}) {
        layout->addWidget(b);
        // A switch turns one button off and another on, so emitting only for the button that turns
        // on gives one changed() per switch.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                emit changed();
        });
    }
    // Starts on cash, so letter() gives "K" before any setLetter call.
    cash_->setChecked(true);
}

void PayModeBox::setLetter(const std::string& letter)
{
    if (letter == "A")
        transfer_->setChecked(true);
    else if (letter == "C")
        cheque_->setChecked(true);
    else
        cash_->setChecked(true);
}

std::string PayModeBox::letter() const
{
    if (transfer_->isChecked())
        return "A";
    if (cheque_->isChecked())
        return "C";
    // Cash is the fallback, which matches setLetter treating any unknown letter as cash.
    return "K";
}

}  // namespace klv::dept
