// TSetMenu: the menu rights per access level (menu.db of the shared data folder). A double click
// on a level cell switches that right and saves it at once.
#pragma once

#include "main/core/users/menurights.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QTableWidget;
class QPushButton;

namespace klv {

class WordTable;

class TSetMenu : public QDialog {
    Q_OBJECT

public:
    // shape: the captions of the current main menu.
    TSetMenu(MenuShape shape, std::string sharedDataPath, int languageIndex, RightProof<rights::PasswSet> right,
             QWidget* parent = nullptr);

    // Activation: menu.db is read, and rebuilt with every right allowed when its rows no
    // longer match the menu's entries.
    void FormActivate();

    QTableWidget* DBGrid1 = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Switches the right of a level column (2..11) of a row.
    void DBGrid1DblClick(int row, int column);
    void showRow(int row);

    MenuShape shape_;
    std::string folder_;
    std::vector<MenuRightRow> rows_;
    RightProof<rights::PasswSet> right_;
};

const WordTable& setMenuWords();

}  // namespace klv
