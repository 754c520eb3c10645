#pragma once
// Texts of the pricing library: the progress window and its messages, in Hungarian and English
// (the third column repeats the English text).

#include "platform/words/wordtable.h"

namespace klv::calc {

const WordTable& calcWords();

}  // namespace klv::calc
