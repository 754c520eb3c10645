#pragma once
// The words of the refusals the master data's stores give (the keys of Refused: a blank name, a
// name or code taken, a text longer than its column ...), which every window of the master data
// shows the same way.

#include "platform/words/wordtable.h"

#include <initializer_list>

namespace klv {

// A window's word table: its own rows over the refusal words (a row of its own wins).
WordTable withRefusalWords(std::initializer_list<WordRow> rows);

}  // namespace klv
