// TFilterform: the filter conditions of the filtered lists ("Szűrőfeltételek"): units, called
// numbers, transfers, a period, durations, net values, tariff id and call marks, turned on OK
// into one condition over the list columns.
#pragma once

#ifndef Q_MOC_RUN
#include "common/datetime.h"
#include "main/core/filters/filterconditions.h"
#endif

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace klv {

class WordTable;

class TFilterform : public QDialog {
    Q_OBJECT

public:
    // siteFolder: the master tables the unit lists come from. pinMask: PIN codes shown as "*".
    TFilterform(std::string siteFolder, int language, bool pinMask, QWidget* parent = nullptr);

    // The condition of the last OK; empty: no filter.
    const filters::Condition& condition() const { return condition_; }
    const std::string& ConditionText() const { return condition_.text; }

    // What the filtered-list window writes before each showing.
    void setPeriod(const DateTime& from, const DateTime& to);
    void setValueEnabled(bool on);
    // What it reads after OK: the period of the edits, the minimum net value, the call marks.
    DateTime periodStart() const;
    DateTime periodEnd() const;
    int64_t minValue() const;
    bool official() const;
    bool privateCalls() const;
    bool unknown() const;

    // The dialog's choice as it stands.
    filters::FilterChoice choice() const;

    // Commands, as the buttons run them.
    void btnResetClick();
    void rgUnitClick();
    void OKBtnClick();

    struct UnitPage {
        QListWidget* available = nullptr;
        QListWidget* chosen = nullptr;
        QPushButton* add = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* addAll = nullptr;
        QPushButton* removeAll = nullptr;
        QPushButton* swap = nullptr;
    };
    // The unit pages: extensions or cost centres, trunks, PIN codes, account codes.
    const UnitPage& unitPage(int index) const { return pages_[index]; }
    static void moveSelected(QListWidget* from, QListWidget* to);
    static void moveAll(QListWidget* from, QListWidget* to);
    static void swapLists(QListWidget* a, QListWidget* b);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildUnitPage(int index, const char* prefix);
    // A page of a free list: its entries typed into an edit and added or removed by two buttons.
    QWidget* buildFreePage(const char* page, const char* list, const char* label, const char* edit, const char* add,
                           const char* remove, QListWidget*& listOut, QLineEdit*& editOut);
    QWidget* buildCalledPage();
    QWidget* buildTransferPage();
    QWidget* buildOtherPage();
    void fillAvailable(int index);
    void updateButtons();
    std::string text(std::string_view key) const;

    std::string siteFolder_;
    int language_;
    bool pinMask_;
    bool activated_ = false;
    filters::Condition condition_;

    QTabWidget* pageControl_ = nullptr;
    UnitPage pages_[4];
    QRadioButton* rbExt_ = nullptr;
    QRadioButton* rbCostCentre_ = nullptr;
    QListWidget* lbCalled_ = nullptr;
    QLineEdit* edCalled_ = nullptr;
    QListWidget* lbTrf_ = nullptr;
    QLineEdit* edTrf_ = nullptr;
    QLineEdit* edStartDate_ = nullptr;
    QLineEdit* edStartTime_ = nullptr;
    QLineEdit* edEndDate_ = nullptr;
    QLineEdit* edEndTime_ = nullptr;
    QLineEdit* edMinDur_ = nullptr;
    QLineEdit* edMaxDur_ = nullptr;
    QSpinBox* spMinVal_ = nullptr;
    QSpinBox* spMaxVal_ = nullptr;
    QLineEdit* edDK_ = nullptr;
    QCheckBox* cbHiv_ = nullptr;
    QCheckBox* cbMag_ = nullptr;
    QCheckBox* cbIsm_ = nullptr;
};

const WordTable& filterDialogWords();

}  // namespace klv
