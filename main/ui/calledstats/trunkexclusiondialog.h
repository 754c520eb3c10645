// Tfrm_callcofilt: the trunk exclusion of the called-number statistics. The left list holds every
// trunk port of the site with its number, the right one the ports whose calls are left out.
#pragma once

#include "main/core/calledstats/calledstatistics.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace klv {

class Tfrm_callcofilt : public QDialog {
    Q_OBJECT

public:
    Tfrm_callcofilt(const std::vector<calledstats::TrunkPort>& ports, int languageIndex, QWidget* parent = nullptr);

    // The excluded ports, in list order.
    std::vector<std::string> excluded() const;

    void moveSelected(bool toRight);
    void moveAll(bool toRight);

private:
    void move(QListWidget* from, QListWidget* to, bool all);
    void updateButtons();

    QListWidget* lbLines = nullptr;
    QListWidget* lbExcluded = nullptr;
    QPushButton* btnRight = nullptr;
    QPushButton* btnAllRight = nullptr;
    QPushButton* btnLeft = nullptr;
    QPushButton* btnAllLeft = nullptr;
};

}  // namespace klv
