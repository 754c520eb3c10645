// TSetGongyFilt: the row filter of the cumulative-list window ("Szűrő feltétel"): twelve rows of
// a column, an operator and a value; the rows with a value, joined by AND, are the filter.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/cumulative/cumulativeview.h"
#endif

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;

namespace klv {

class TSetGongyFilt : public QDialog {
    Q_OBJECT

public:
    explicit TSetGongyFilt(QWidget* parent = nullptr);
    // The conditions of the rows whose value is not empty; empty for no filter.
    std::vector<cumulative::RowCondition> condition() const;
    void btnClearClick();

    std::vector<QComboBox*> operators;
    std::vector<QLineEdit*> values;
};

}  // namespace klv
