#pragma once
// TCalcForm: the progress window of a pricing run, with its Cancel button and the monitor and
// duplicate check boxes. Shown only when the host is a GUI program and asks for it.

#include "calc/calcprogress.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace klv::calc {

class TCalcForm : public QWidget, public CalcProgress {
    Q_OBJECT
public:
    TCalcForm(bool monitor, bool killDup, bool showCancel, int language, QWidget* parent = nullptr);

    void startPricing(int64_t rowCount) override;
    void setPricingPosition(int percent) override;
    void setTimes(const std::string& estimated, const std::string& elapsed) override;
    void startImport() override;
    void setImportCounts(int64_t outgoing, int64_t incoming) override;
    void setImportPosition(int64_t position, int64_t maximum) override;
    void setCaption(const std::string& caption) override;
    bool monitorOn() const override;
    bool killDupOn() const override;

    QLabel* lblRecCnt = nullptr;
    QLabel* lblRec = nullptr;
    QProgressBar* PBarFelf = nullptr;
    QProgressBar* PBar = nullptr;
    QLabel* lblEsTime = nullptr;
    QLabel* lblEst = nullptr;
    QLabel* lblPasTime = nullptr;
    QLabel* lblPast = nullptr;
    QCheckBox* chkMonitor = nullptr;
    QCheckBox* chkKillDup = nullptr;
    QPushButton* btnCancel = nullptr;

private slots:
    void btnCancelClick();

private:
    int language_;
};

// True when windows may be shown: a Qt Widgets application runs and this is its thread.
bool isGuiHost();

}  // namespace klv::calc
