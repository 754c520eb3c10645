#pragma once
// TfrmEgysegAtrak: the dialog of the relocation of collected calls: the date range and the
// mode (current unit, selected units, all units).

#include "plugins/dept/core/relocation.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

namespace klv::dept {

class TfrmEgysegAtrak : public QDialog {
    Q_OBJECT

public:
    TfrmEgysegAtrak(int lang, const Date& defaultStart, const Date& defaultEnd, RelocationMode defaultMode,
                    QWidget* parent = nullptr);

    Date start() const { return start_; }
    Date end() const { return end_; }
    RelocationMode mode() const;

    void done(int result) override;

private:
    void btnatrakClick();
    void fillYears(QComboBox* combo, int around);
    void fillMonths(QComboBox* combo);
    void endMonthChanged();
    void readRange();

    int lang_;
    Date start_;
    Date end_;
    QComboBox* cbEvStart_;
    QComboBox* cbHoStart_;
    QComboBox* cbNapStart_;
    QComboBox* cbEvVeg_;
    QComboBox* cbHoVeg_;
    QComboBox* cbNapVeg_;
    QRadioButton* modes_[3];
};

}  // namespace klv::dept
