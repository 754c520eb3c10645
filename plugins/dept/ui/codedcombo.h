#pragma once
// Combo boxes whose items carry codes (a group's code, a node, a trunk group's id).

#include "plugins/dept/core/comboitems.h"

#include <QComboBox>

namespace klv::dept {

void fillCoded(QComboBox* combo, const std::vector<CodedItem>& items);
// Selects the last item whose code equals `code`; when none does, the selection stays.
void selectCode(QComboBox* combo, const std::string& code);
// The code of the chosen item, nullopt when none is chosen.
std::optional<std::string> chosenCode(const QComboBox* combo);

}  // namespace klv::dept
