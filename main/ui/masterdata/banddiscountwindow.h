/*
 * Declares the band discount dialog. Its public widgets and handlers are the ones the dialog's own
 * connections drive, and model() exposes the grid's store model. The private members hold the
 * package names, the first-show flag and the DisCount right handed to every write.
 */
#pragma once
// TFrmDiscnt: the band discount rules of the current site, each named, for one service package,
// with its starting amount and deduction and its further steps.

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <map>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace klv {

struct MainSettings;
class StoreTableModel;
class WordTable;

class TFrmDiscnt : public QDialog {
    Q_OBJECT

public:
    TFrmDiscnt(MainSettings& settings, RightProof<rights::DisCount> right, QWidget* parent = nullptr);

    void FormActivate();
    void rowChanged();
    void edNameChange();
    void amountChange();
    void btnAddClick();
    void btnModClick();
    void btnDelClick();

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;
    QLineEdit* edName = nullptr;
    QComboBox* cbCsom = nullptr;
    QLineEdit* edSTART = nullptr;
    QLineEdit* edSRNG = nullptr;
    QLineEdit* edNEXT = nullptr;
    QLineEdit* edNRNG = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void open();
    std::string rowText(int row, const char* field) const;
    void run(const std::function<void()>& handler);
    std::string msg(std::string_view key) const;

    MainSettings& s_;
    StoreTableModel* model_ = nullptr;
    // Package id to name, filled once in the constructor and read by the grid's package column.
    std::map<int, std::string> packages_;
    // Set by the first showEvent so the rules load only once.
    bool opened_ = false;
    RightProof<rights::DisCount> right_;
};

const WordTable& discntWords();

}  // namespace klv
