#pragma once
// TVarosDlg: the major international cities (kodnvar.db) in a grid with a navigator, ordered by
// code or by city.

#include "platform/rights/rightproof.h"

#include <QDialog>

class QAction;
class QTableView;
class QToolButton;

namespace klv {

struct MainSettings;
class StoreTableModel;
class WordTable;

class TVarosDlg : public QDialog {
    Q_OBJECT

public:
    TVarosDlg(MainSettings& settings, RightProof<rights::InterCity> right, QWidget* parent = nullptr);

    void FormActivate();
    void mnuKodClick();
    void mnuNevClick();
    // Writes the row in edit; false when the store refused it (the row stays in edit).
    bool post();
    void insertRow();
    void deleteRow();

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;
    QToolButton* nbFirst = nullptr;
    QToolButton* nbPrior = nullptr;
    QToolButton* nbNext = nullptr;
    QToolButton* nbLast = nullptr;
    QToolButton* nbInsert = nullptr;
    QToolButton* nbDelete = nullptr;
    QToolButton* nbPost = nullptr;
    QToolButton* nbCancel = nullptr;
    QAction* mnuKod = nullptr;
    QAction* mnuNev = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void open(bool byName);
    void go(int row);
    void updateNavigator();
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    StoreTableModel* model_ = nullptr;
    bool moving_ = false;
    RightProof<rights::InterCity> right_;
};

const WordTable& varosWords();

}  // namespace klv
