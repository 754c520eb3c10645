#pragma once
// The word table of the structure window TfrmCsoportMain: its captions, hints and the texts
// the code asks for, in Hungarian, English and Romanian.

#include "platform/words/wordtable.h"

namespace klv::dept {

const WordTable& csoportWords();

// The lines of a multi-line word ("@cExtField", "@cFizmod" ...).
std::vector<std::string> wordLines(const WordTable& table, std::string_view key, int lang);

}  // namespace klv::dept
