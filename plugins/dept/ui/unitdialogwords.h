#pragma once
// The words the three unit property dialogs share: the first tab, the Change / Delete button,
// OK and Cancel, and the messages of re-dating.

#include "platform/words/wordtable.h"

#include <vector>

namespace klv::dept {

std::vector<WordRow> unitDialogWords();

}  // namespace klv::dept
