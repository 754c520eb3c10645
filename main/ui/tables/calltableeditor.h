// TDBEditor: one monthly call table of the current site in a grid: browse, correct single calls
// (the navigator's edit button opens a row, post asks before writing), delete selected calls,
// search and print. PIN codes are masked where the operator's PIN mask is on.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QListWidget;
class QMenuBar;
class QLineEdit;
class QTableView;
class QToolButton;

namespace klv {

struct MainSettings;
class StoreTableModel;
class TableTransfer;
class WordTable;

class TDBEditor : public QDialog {
    Q_OBJECT

public:
    TDBEditor(const MainSettings& settings, TableTransfer& transfer, RightProof<rights::CallData> right,
              QWidget* parent = nullptr);

    // The DAT folder of the current site, ending in "/".
    std::string datFolder() const;
    // The monthly tables of that folder ("TI????00.dbf", "TO????00.dbf"), sorted.
    std::vector<std::string> monthTables() const;

    void OpenMenuClick();
    // Opens a monthly table of the DAT folder; a name that is none is refused.
    void OpenTable(const std::string& table);
    void CloseMenuClick();
    void SelectAllMenuClick();
    void SearchMenuClick();
    // The find dialog's search: from the row after the current one.
    void FindDialog1Find(const std::string& text);
    // The navigator's post: asks "Módosítás mentése"; No keeps the row in edit.
    void nbPostClick();
    std::string msg(std::string_view key) const;

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;
    QToolButton* nbFirst = nullptr;
    QToolButton* nbPrior = nullptr;
    QToolButton* nbNext = nullptr;
    QToolButton* nbLast = nullptr;
    QToolButton* nbEdit = nullptr;
    QToolButton* nbPost = nullptr;
    QToolButton* nbCancel = nullptr;
    QDialog* FindDialog1 = nullptr;
    QLineEdit* edFind = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Nyomtats1Click();
    void DeleteMenuClick();
    void currentRowChanged(int row, int previous);
    void updateNavigator();
    void go(int row);
    void run(const std::function<void()>& handler);

    const MainSettings& settings_;
    TableTransfer& transfer_;
    StoreTableModel* model_ = nullptr;
    bool opened_ = false;
    bool returning_ = false;
    RightProof<rights::CallData> right_;
};

const WordTable& dbEditWords();

}  // namespace klv
