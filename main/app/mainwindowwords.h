// The main window's word table: menu captions, tool button hints, labels and the messages that
// every command of the main window shows or writes to the event log.
#pragma once

#include "platform/words/wordtable.h"

namespace klv {

const WordTable& mainWords();

}  // namespace klv
