#pragma once
// TGSelection: the cumulative list window's spare unit picker ("Egységek kiválasztása"): plain
// unit codes to choose from and the chosen ones.

#include <QDialog>

#include <string>
#include <vector>

namespace klv {

class TransferLists;

class TGSelection : public QDialog {
    Q_OBJECT
public:
    explicit TGSelection(int lang, QWidget* parent = nullptr);

    void setSelectable(const std::vector<std::string>& units);
    std::vector<std::string> selected() const;

private:
    TransferLists* lists_;
};

}  // namespace klv
