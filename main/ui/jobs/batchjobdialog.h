// TBatchDlg: the batch-job editor, "Kötegelt feldolgozás". The operator defines here the
// scheduled list jobs that the batch program runs: site, list kind, limits, period, daily window
// and call-kind filters; when the job runs; its units; its columns; its format, name and mail
// recipients; and sees the files its runs produced. A job saved closed is the batch program's
// and can no longer be changed here.
#pragma once

// moc cannot read the C++20 library headers that the value types bring in.
#ifndef Q_MOC_RUN
#include "main/core/jobs/batchjobstore.h"
#include "platform/rights/rightproof.h"
#endif

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace klv {

struct MainSettings;
class TableChecks;
class WordTable;

class TBatchDlg : public QDialog {
    Q_OBJECT

public:
    // Runs the job tables' checks and shows the first job.
    TBatchDlg(const MainSettings& settings, TableChecks& checks, RightProof<rights::BatchSet> right,
              QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;

    // Navigation panel.
    void sbFirstClick();
    void sbPrevClick();
    void sbNextClick();
    void sbLastClick();
    void sbInsertClick();
    void sbDeleteClick();
    void sbPostClick();
    void sbCancelClick();

    // The job shown, nullopt without any job.
    std::optional<int> currentJob() const;

    // Controls by their old names, for tests.
    QToolButton *sbFirst = nullptr, *sbPrev = nullptr, *sbNext = nullptr, *sbLast = nullptr;
    QToolButton *sbInsert = nullptr, *sbDelete = nullptr, *sbPost = nullptr, *sbCancel = nullptr;
    QPushButton* btnOk = nullptr;
    QTabWidget* BatchNotebook = nullptr;
    QLabel* StatusBar[2] = {nullptr, nullptr};
    // "Alap"
    QComboBox* SystemCombo = nullptr;
    QComboBox* cbLtipus = nullptr;
    QLineEdit *edMinLim = nullptr, *edGRlimit = nullptr, *edRlimit = nullptr;
    QLabel* Label14 = nullptr;  // caption of edGRlimit
    QGroupBox* rgUnit = nullptr;
    QLineEdit *edStartEv = nullptr, *edStartNap = nullptr, *edStartOra = nullptr, *edStartPerc = nullptr;
    QComboBox* cbStartHo = nullptr;
    QLineEdit *edEndEv = nullptr, *edEndNap = nullptr, *edEndOra = nullptr, *edEndPerc = nullptr;
    QComboBox* cbEndHo = nullptr;
    QLineEdit *edNapiSOra = nullptr, *edNapiSPerc = nullptr, *edNapiEOra = nullptr, *edNapiEPerc = nullptr;
    QLineEdit* edGfile = nullptr;
    QCheckBox *cbInter = nullptr, *cbMobil = nullptr, *cbNation = nullptr, *cbLocal = nullptr;
    QCheckBox *cbAccount = nullptr, *cbPinkod = nullptr, *cbPrivat = nullptr, *cbOffic = nullptr;
    // "Időpont"
    QGroupBox* rgAlkalom = nullptr;
    QWidget* pnlStart = nullptr;
    QLineEdit *edMunkaEv = nullptr, *edMunkaNap = nullptr, *edMunkaOra = nullptr, *edMunkaPerc = nullptr;
    QComboBox* cbMunkaho = nullptr;
    QGroupBox* rgHonap = nullptr;
    QGroupBox* rgHet = nullptr;
    // "Egységek"
    QListWidget* SListBox = nullptr;
    QListWidget* DListBox = nullptr;
    QToolButton *AddOneBtn = nullptr, *DelOneBtn = nullptr, *AddAllBtn = nullptr, *DelAllBtn = nullptr;
    // "Oszlopok"
    QTableView* tblSorrend = nullptr;
    std::array<QCheckBox*, 17> cbV{};
    // "Formátum és E-mail"
    QGroupBox* rgFormat = nullptr;
    QLineEdit* ed_Description = nullptr;
    QGroupBox* gbMail = nullptr;
    QComboBox* cb_mail = nullptr;
    QPushButton *btnAdd = nullptr, *btnDel = nullptr;
    QListWidget* lbMail = nullptr;
    // "Listák"
    QPlainTextEdit* Memo1 = nullptr;

    // Radio-group indexes (the old groups' ItemIndex).
    int itemIndex(QGroupBox* group) const;
    void setItemIndex(QGroupBox* group, int index);

private:
    void buildNavigation(QWidget* panel);
    QWidget* buildGeneralPage();
    QWidget* buildTimePage();
    QWidget* buildUnitsPage();
    QWidget* buildColumnsPage();
    QWidget* buildFormatPage();
    QWidget* buildListsPage();
    QGroupBox* radioGroup(const char* name, int count, int columns);
    QLineEdit* twoDigitEdit(const char* name, int maximum);
    QLineEdit* limitEdit(const char* name);
    QComboBox* monthCombo(const char* name);

    void loadSample();
    void showJob(int index);
    void showCurrent();
    void applyColumns(const jobs::JobRecord& job);
    void refillSources();
    void fillChosen(const std::vector<std::string>& units);
    void showTimeKind();
    void showListKind();
    void updateNavigation();
    void setPagesEnabled(bool enabled);
    std::string unitLabel(const std::string& code) const;
    // The shown job from the controls; false (after the standard error message) when a number
    // or date cannot be read.
    bool readControls(jobs::JobRecord& job) const;
    void run(const std::function<void()>& handler);

    const MainSettings& settings_;
    jobs::BatchJobStore store_;
    std::vector<int> ids_;
    int index_ = -1;
    std::optional<jobs::JobRecord> shown_;
    std::string siteFolder_;
    QStandardItemModel* sample_ = nullptr;
    bool loading_ = false;
    RightProof<rights::BatchSet> right_;
};

const WordTable& batchDlgWords();

}  // namespace klv
