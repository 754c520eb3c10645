#pragma once
// TGSelection: the cumulative list window's spare unit picker ("Egységek kiválasztása"): plain
// unit codes to choose from and the chosen ones.

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace klv {

class TGSelection : public QDialog {
    Q_OBJECT
public:
    explicit TGSelection(int lang, QWidget* parent = nullptr);

    void setSelectable(const std::vector<std::string>& units);
    std::vector<std::string> selected() const;

private:
    void updateButtons();

    QListWidget* SrcList;
    QListWidget* DstList;
    QPushButton* btnAdd;
    QPushButton* btnAddAll;
    QPushButton* btnExc;
    QPushButton* btnExcAll;
};

}  // namespace klv
