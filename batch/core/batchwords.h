#pragma once
// The word table of the batch program's main window. The program always shows its English
// column; it never switches language.

#include "platform/words/wordtable.h"

namespace klv::batch {

inline constexpr int kBatchLanguage = kEnglish;

const WordTable& batchMainWords();

}  // namespace klv::batch
