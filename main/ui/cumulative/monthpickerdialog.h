// THoSelForm: the month picker of the cost-limit calculation ("Költségkeret számítás").
#pragma once

#include <QDialog>

class QComboBox;

namespace klv {

class THoSelForm : public QDialog {
    Q_OBJECT

public:
    explicit THoSelForm(QWidget* parent = nullptr);
    // Shows the window modally: the month chosen (1..12) after OK, 0 after "&Mégsem" or Esc.
    // preselect is the list's index (0..11).
    int Execute(int preselect);

    QComboBox* HonapCB = nullptr;
};

}  // namespace klv
