// Tfrm_callcofilt: the trunk exclusion of the called-number statistics. The left list holds every
// trunk port of the site with its number, the right one the ports whose calls are left out.
#pragma once

#include "main/core/calledstats/calledstatistics.h"

#include <QDialog>

#include <string>
#include <vector>

namespace klv {

class TransferLists;

class Tfrm_callcofilt : public QDialog {
    Q_OBJECT

public:
    Tfrm_callcofilt(const std::vector<calledstats::TrunkPort>& ports, int languageIndex, QWidget* parent = nullptr);

    // The excluded ports, in list order.
    std::vector<std::string> excluded() const;
    TransferLists& lists() const { return *lists_; }

private:
    TransferLists* lists_ = nullptr;
};

}  // namespace klv
