// TKerdez: the listing period window. The user chooses a period, a daily time window, the
// directions and a profile; the window then collects the period's calls of the site into the
// collected-period tables (through the core's PeriodCollector) and closes.
#pragma once

#include "main/core/tables/tablechecks.h"

#include <QDialog>

#include <string>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace klv {

struct DateTime;
struct MainSettings;
class UserSession;
class WordTable;

class TKerdez : public QDialog {
    Q_OBJECT

public:
    TKerdez(const MainSettings& settings, UserSession& session, TableChecks& checks, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    bool busy() const { return busy_; }

    // The handlers.
    void FormActivate();
    void cbProfilChange();
    void Modiday();
    void modiveg();
    void KezdonapChange();
    void btnQueryClick();
    void btnCancelClick();

    // The period and window the controls give.
    DateTime periodStart() const;
    DateTime periodEnd() const;
    int windowStart() const;
    int windowEnd() const;

    QSpinBox* kezdoev = nullptr;
    QComboBox* kezdoho = nullptr;
    QCalendarWidget* Kezdonap = nullptr;
    QComboBox* kezdoora = nullptr;
    QComboBox* KezdoPerc = nullptr;
    QSpinBox* vegev = nullptr;
    QComboBox* vegho = nullptr;
    QCalendarWidget* vegnap = nullptr;
    QComboBox* vegora = nullptr;
    QComboBox* vegperc = nullptr;
    QComboBox* nkora = nullptr;
    QComboBox* nkperc = nullptr;
    QComboBox* nbora = nullptr;
    QComboBox* nbperc = nullptr;
    QCheckBox* cbOut = nullptr;
    QCheckBox* cbIn = nullptr;
    QCheckBox* cbDisc = nullptr;
    QCheckBox* cbType = nullptr;
    QComboBox* cbProfil = nullptr;
    QPushButton* btnQuery = nullptr;
    QPushButton* btnCancel = nullptr;
    QProgressBar* LstGauge = nullptr;
    QLabel* lbl_stat = nullptr;
    QLabel* lblOutn = nullptr;
    QLabel* lblInn = nullptr;

    // Closing while a collection runs is a request to cancel it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    class Progress;
    void setStart(const DateTime& when);
    void setEnd(const DateTime& when);
    void setWindow(int startSec, int endSec);
    std::string iniPath() const;

    const MainSettings& settings_;
    UserSession& session_;
    TableChecks& checks_;
    bool busy_ = false;
    bool cancel_ = false;
    bool activated_ = false;
    bool loading_ = false;
};

const WordTable& periodWindowWords();

}  // namespace klv
